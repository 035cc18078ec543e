#pragma once
// Animation: a state machine driven by named bool parameters, and a clip player with named
// clips (whose poses the renderer draws from the model's clip tracks).
//
// The state machine moves its object's parts through pose clips, one per bool parameter: while
// the parameter is set its clip plays forward, turning and moving the part from where it was
// authored to the clip's end pose; when the parameter clears the clip plays back to the start.
// The parts are scene objects, so what they carry moves with them (a barrier's trigger
// volume swings with its arm). The playback speed scales the clips; at speed 0 they hold.
//
// A humanoid model's skeleton is its child objects, named after the bones ("RightUpperArm",
// "RightLowerArm", "RightHand", ...). An animator with `ikPass` set runs an IK pass every frame
// (see AnimationSystem): the components on its object that listen set hand goals, and the
// animator pulls each hand toward its goal through the arm's two bones.

#include "engine/base/math.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/subsystem.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The humanoid bones the game asks for by name.
enum class HumanBone {
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    Head,
    Chest
};
/// The child object name a bone goes by: "RightLowerArm" and so on.
std::string_view humanBoneName(HumanBone bone);

enum class AvatarIKGoal { LeftHand = 0, RightHand = 1 };

/// A component that sets IK goals during its animator's IK pass (on the animator's object).
class AnimatorIKListener {
public:
    virtual void onAnimatorIK(int layer) = 0;

protected:
    ~AnimatorIKListener() = default;
};

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    float speed = 1.0f;
    /// Bool parameters the state machine knows; setting an unknown one is ignored with a warning.
    std::vector<std::string> parameters;
    /// Runs the IK pass every frame.
    bool ikPass = false;

    /// The pose clips, index by index: the parameter that plays clip i, the part it moves (the
    /// animator's own object or a descendant), the turn (Euler degrees, after the part's
    /// authored rotation) and the move (local units) at its end, and how long it takes to play
    /// through at speed 1. Several clips may move one part; their turns and moves add up in
    /// order. A clip with no part, or of no length, is reported once and left out.
    std::vector<std::string> clipParameters;
    std::vector<Ref<Object>> clipParts;
    std::vector<Vec3> clipTurns;
    std::vector<Vec3> clipMoves;
    std::vector<float> clipSeconds;

    /// How far clip i has played, 0 (authored pose) to 1 (end pose); 0 for a clip it lacks.
    float clipPhase(std::size_t i) const { return i < phases_.size() ? phases_[i] : 0.0f; }

    /// The bone's object among this object's descendants (depth first), or null.
    Object* getBoneTransform(HumanBone bone) const;

    /// Goals hold for the pass they are set in.
    void setIKPositionWeight(AvatarIKGoal goal, float weight);
    void setIKPosition(AvatarIKGoal goal, const Vec3& position);
    float ikPositionWeight(AvatarIKGoal goal) const { return goals_[index(goal)].weight; }

    /// Listeners set their goals, then each weighted hand goal is solved.
    void runIKPass();

    void makeRoom() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    bool hasParameter(std::string_view name) const;

    static void describe(TypeBuilder<Animator>& t) {
        t.field("speed", &Animator::speed)
            .field("parameters", &Animator::parameters)
            .field("ikPass", &Animator::ikPass)
            .field("clipParameters", &Animator::clipParameters)
            .field("clipParts", &Animator::clipParts)
            .field("clipTurns", &Animator::clipTurns)
            .field("clipMoves", &Animator::clipMoves)
            .field("clipSeconds", &Animator::clipSeconds);
    }

private:
    struct Goal {
        float weight = 0.0f;
        Vec3 position{0.0f};
    };
    static std::size_t index(AvatarIKGoal g) { return static_cast<std::size_t>(g); }
    void solveHand(AvatarIKGoal goal);

    std::map<std::string, bool, std::less<>> values_;
    /// The authored pose of each clip's part, taken before the first frame.
    struct Rest {
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<float> phases_;
    std::vector<Rest> rests_;
    std::vector<bool> clipUsable_;
    /// Bones found by name once and kept while they exist.
    Object* bone(HumanBone b);

    Goal goals_[2];
    Ref<Object> bones_[8];
    bool warnedBones_ = false;
};

/// Runs the IK pass of every live animator that asks for one, in the frame step before late
/// updates, in the order the animators became live.
class AnimationSystem : public Subsystem {
public:
    void beforeLateUpdate(Engine&) override;

private:
    friend class Animator;
    std::vector<Animator*> animators_;
    std::vector<Animator*> walking_; ///< the frame's copy of animators_, kept for its capacity
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;
    float speed = 1.0f;
    float time = 0.0f;
    int layer = 0;
    bool playing = false;
};

/// Plays named clips. Playing one stops the other clips of its layer. Time advances with the
/// game's frame duration times the clip's speed, wrapping over the clip's length.
class ClipPlayer : public Component {
    ENGINE_COMPONENT(ClipPlayer)
public:
    std::vector<std::string> clipNames;
    std::vector<float> clipLengths;
    std::vector<int> clipLayers;

    AnimationClip* clip(std::string_view name);
    /// Plays a clip by name; false for an unknown name.
    bool play(std::string_view name);
    bool isPlaying(std::string_view name) const;
    /// The clip playing on layer 0, or null.
    const AnimationClip* current() const;

    void awake() override;
    void update() override;

    static void describe(TypeBuilder<ClipPlayer>& t) {
        t.field("clips", &ClipPlayer::clipNames)
            .field("lengths", &ClipPlayer::clipLengths)
            .field("layers", &ClipPlayer::clipLayers);
    }

private:
    std::vector<AnimationClip> clips_;
};

} // namespace engine
