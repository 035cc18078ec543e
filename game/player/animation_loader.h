#pragma once
// Makes the goose model look alive on top of its vehicle-style motion.
//
// Every frame it reads the throttle axis and walks the goose forward, walks it backward or stands
// it eating, pinning the body while it stands and capping the top speed. The one-shot actions
// (run, attack, howl, idle) lock that per-frame logic until `idle` or a delayed `restore`.

#include "engine/core/component.h"

#include <string_view>

namespace engine {
class Object;
class ClipPlayer;
class RigidBody;
} // namespace engine

namespace game {

class GamePlayManager;

class AnimationLoader : public engine::Component {
    ENGINE_COMPONENT(AnimationLoader)
public:
    /// The goose model with the clip player; body and controller are on it or an ancestor.
    engine::Object* goat = nullptr;
    /// While true the per-frame logic runs; the one-shot actions clear it.
    bool updateCheck = true;
    engine::Object* runbutton = nullptr; ///< shown only while the goose walks forward
    bool isAttacking = false;
    bool ishowling = false;
    GamePlayManager* gpm = nullptr; ///< only `levelcomplete` uses it

    static constexpr std::string_view kWalk = "Walk";
    static constexpr std::string_view kRun = "Walk (1)";
    static constexpr std::string_view kIdle = "IdleEat";
    static constexpr std::string_view kFlap = "IdleFlapWings";
    static constexpr float kWalkTopSpeed = 30.0f;
    static constexpr float kRunTopSpeed = 40.0f;
    static constexpr float kAttackLock = 0.75f;
    static constexpr float kHowlLock = 2.75f;

    /// Which way the throttle value moves the goose. The bands are not symmetric on purpose: a
    /// light pull back already reverses, while forward needs a firmer push.
    enum class Gait { Forward, Backward, Stand };
    static Gait gaitFor(float vertical);

    void update() override;

    void attacking();
    void notAttacking();
    void run();
    void idle();
    void restore();
    void Howl();
    void notHowl();
    void levelcomplete();

    static void describe(engine::TypeBuilder<AnimationLoader>& t);

private:
    float verticalAxis() const;
    engine::ClipPlayer* clips() const;
    engine::RigidBody* body() const;
    void setTopSpeed(float speed) const;
    void setKinematic(bool kinematic) const;
    void play(std::string_view clip) const;
    void warnOnce(unsigned what, const char* text) const;
    mutable unsigned warned_ = 0;
};

} // namespace game
