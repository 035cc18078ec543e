/*
 * Eases scene objects between their authored and end poses as named bools switch, bends arms
 * toward hand goals, and advances the clocks of named clips. Parameters written by setBool are
 * read back by Animator::update, which steps one phase per clip and rebuilds the poses from rest
 * poses recorded in start. Arm IK comes later in the frame: AnimationSystem walks the animators
 * that registered themselves in onEnable, listeners fill in the goals, and solveTwoBone supplies
 * the turns. ClipPlayer is separate from all this and only keeps clip state and time, touching no
 * object.
 */
#include "engine/anim/animation.h"

#include "engine/anim/two_bone_ik.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

namespace engine {

// These strings are the lookup keys for getBoneTransform and must equal the child objects' names
// exactly, letter case included.
std::string_view humanBoneName(HumanBone bone) {
    switch (bone) {
    case HumanBone::LeftUpperArm:
        return "LeftUpperArm";
    case HumanBone::LeftLowerArm:
        return "LeftLowerArm";
    case HumanBone::LeftHand:
        return "LeftHand";
    case HumanBone::RightUpperArm:
        return "RightUpperArm";
    case HumanBone::RightLowerArm:
        return "RightLowerArm";
    case HumanBone::RightHand:
        return "RightHand";
    case HumanBone::Head:
        return "Head";
    case HumanBone::Chest:
        return "Chest";
    }
    return "";
}

namespace {

// Tests a child, then that child's whole subtree, before the next sibling, so with duplicate names
// the first in that order wins. The starting object itself is not tested.
Object* findDescendant(const Object& o, std::string_view name) {
    for (const auto& child : o.children()) {
        if (child->name() == name) return child.get();
        if (Object* found = findDescendant(*child, name)) return found;
    }
    return nullptr;
}

} // namespace

Object* Animator::getBoneTransform(HumanBone bone) const {
    return findDescendant(object(), humanBoneName(bone));
}

Object* Animator::bone(HumanBone b) {
    // One slot per HumanBone value, indexed by the enum, so a new bone needs bones_ enlarged with
    // it.
    Ref<Object>& kept = bones_[static_cast<std::size_t>(b)];
    if (Object* o = kept.get()) return o;
    // Reached on first use, or when the kept object is gone. A bone that isn't found leaves the
    // slot null and is searched for again on the next call.
    Object* found = getBoneTransform(b);
    kept = found;
    return found;
}

void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[index(goal)].weight = std::clamp(weight, 0.0f, 1.0f);
}

void Animator::setIKPosition(AvatarIKGoal goal, const Vec3& position) {
    goals_[index(goal)].position = position;
}

void Animator::runIKPass() {
    if (!ikPass) return;
    // Listeners run before either hand is solved, because solveHand consumes the weights they set.
    for (const auto& c : object().components()) {
        if (!c->isLive()) continue;
        if (auto* listener = componentAs<AnimatorIKListener>(*c)) listener->onAnimatorIK(0);
    }
    solveHand(AvatarIKGoal::LeftHand);
    solveHand(AvatarIKGoal::RightHand);
}

void Animator::solveHand(AvatarIKGoal which) {
    Goal& goal = goals_[index(which)];
    const float weight = goal.weight;
    // Cleared before any early return, so a goal is used up even when the arm's bones are missing.
    goal.weight = 0.0f; // a goal holds for one pass
    if (weight <= 0.0f) return;
    const bool right = which == AvatarIKGoal::RightHand;
    Object* upper = bone(right ? HumanBone::RightUpperArm : HumanBone::LeftUpperArm);
    Object* lower = bone(right ? HumanBone::RightLowerArm : HumanBone::LeftLowerArm);
    Object* hand = bone(right ? HumanBone::RightHand : HumanBone::LeftHand);
    if (!upper || !lower || !hand) {
        // One flag serves both hands, so an animator warns about missing arm bones once, not every
        // frame.
        if (!warnedBones_) {
            warnedBones_ = true;
            engine().log().warning("Animator on " + object().path() + " has no " +
                                   (right ? "right" : "left") +
                                   " arm bones (UpperArm, LowerArm, Hand) for its hand goal");
        }
        return;
    }
    // The weight blends in the target, not the rotations: with the hand at x = 2, a goal at x = 4
    // and weight 0.5, the solver aims for x = 3.
    const Vec3 from = hand->position();
    const Vec3 target = from + (goal.position - from) * weight;
    const TwoBoneSolution s = solveTwoBone(upper->position(), lower->position(), from, target);
    // The upper bone must be set first. The solver measures lowerTurn from the lower bone as
    // upperTurn has already carried it, so a lower bone parented to the upper has to be read after
    // that turn.
    upper->setRotation(s.upperTurn * upper->rotation());
    lower->setRotation(s.lowerTurn * lower->rotation());
}

void Animator::onEnable() {
    AnimationSystem* system = engine().service<AnimationSystem>();
    if (!system) {
        if (ikPass)
            engine().log().warning("Animator on " + object().path() +
                                   " asks for an IK pass but the app runs no animation system");
        return;
    }
    // Registered whether or not ikPass is set; runIKPass checks the flag each frame, so it can be
    // switched on later.
    system->animators_.push_back(this);
}

void Animator::onDisable() {
    if (AnimationSystem* system = engine().service<AnimationSystem>()) {
        auto& list = system->animators_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void AnimationSystem::beforeLateUpdate(Engine&) {
    // An IK listener may disable an animator; walk a copy so the list can change underneath.
    walking_.assign(animators_.begin(), animators_.end());
    // Membership is tested before a is dereferenced, since a pointer in the copy may have left
    // animators_ during this walk. An animator enabled during the walk waits for the next frame.
    for (Animator* a : walking_)
        if (std::find(animators_.begin(), animators_.end(), a) != animators_.end() && a->isLive())
            a->runIKPass();
}

void Animator::start() {
    const std::size_t n = clipParameters.size();
    phases_.assign(n, 0.0f);
    rests_.assign(n, Rest{});
    clipUsable_.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const Object* part = i < clipParts.size() ? clipParts[i].get() : nullptr;
        const float seconds = i < clipSeconds.size() ? clipSeconds[i] : 0.0f;
        bool underUs = false;
        // Climbs from the part through its parents; meeting our own object proves the part is that
        // object or lies below it.
        for (const Object* o = part; o && !underUs; o = o->parent())
            underUs = o == &object();
        // Written as a negated comparison so that a NaN length is rejected too. update divides by
        // this length.
        if (!part || !underUs || !(seconds > 0.0f)) {
            engine().log().warning("Animator on " + object().path() + ": clip " +
                                   std::to_string(i) + " (\"" + clipParameters[i] + "\") " +
                                   (!part      ? "has no part"
                                    : !underUs ? "moves a part that is not its object's"
                                               : "has no length") +
                                   "; it is left out");
            continue;
        }
        // Only a warning: the clip stays usable, and getBool reads false for an unknown name, so
        // it rests at phase 0.
        if (!hasParameter(clipParameters[i]))
            engine().log().warning("Animator on " + object().path() + ": clip " +
                                   std::to_string(i) + " is played by \"" + clipParameters[i] +
                                   "\", a parameter it does not know");
        clipUsable_[i] = true;
        rests_[i] = Rest{part->localPosition(), part->localRotation()};
    }
}

void Animator::update() {
    if (phases_.empty()) return;
    const float dt = engine().time().deltaTime * speed;
    bool moved = false;
    for (std::size_t i = 0; i < phases_.size(); ++i) {
        if (!clipUsable_[i]) continue;
        const float goal = getBool(clipParameters[i]) ? 1.0f : 0.0f;
        // The sign of speed is dropped; the parameter alone decides direction. With dt 0.02 and a
        // 0.5 second clip the step is 0.04, so a full play takes 25 frames.
        const float step = std::abs(dt) / clipSeconds[i];
        const float before = phases_[i];
        // min and max stop the phase exactly on its goal, which lets moved go false once all clips
        // have settled.
        phases_[i] = goal > before ? std::min(goal, before + step) : std::max(goal, before - step);
        moved |= phases_[i] != before;
    }
    if (!moved) return;
    // Each part starts from its authored pose and takes every clip on it in order; eased, so an
    // arm slows into its stops instead of slamming.
    for (std::size_t i = 0; i < phases_.size(); ++i) {
        if (!clipUsable_[i]) continue;
        Object* part = clipParts[i].get();
        if (!part) continue;
        // Only the lowest usable clip on a part poses it. If clips 0 and 2 share a part, i = 0
        // combines both and i = 2 is skipped; otherwise the later one would overwrite the sum.
        bool first = true;
        for (std::size_t k = 0; k < i; ++k)
            first &= !(clipUsable_[k] && clipParts[k].get() == part);
        if (!first) continue;
        Vec3 position = rests_[i].position;
        Quat rotation = rests_[i].rotation;
        for (std::size_t k = i; k < phases_.size(); ++k) {
            if (!clipUsable_[k] || clipParts[k].get() != part) continue;
            const float p = phases_[k];
            // Smoothstep: 0, 0.5 and 1 map to themselves, while p = 0.25 gives 0.0625 * 2.5 =
            // 0.15625.
            const float eased = p * p * (3.0f - 2.0f * p);
            const Vec3 turn = k < clipTurns.size() ? clipTurns[k] : Vec3{0.0f};
            const Vec3 move = k < clipMoves.size() ? clipMoves[k] : Vec3{0.0f};
            // Multiplying on the right applies each turn in the axes left by the earlier ones, so
            // clip order matters. Moves simply add and are not rotated by the turns.
            rotation = rotation * eulerToQuat(turn * eased);
            position += move * eased;
        }
        part->setLocalRotation(rotation);
        part->setLocalPosition(position);
    }
}

// try_emplace leaves an existing entry alone, so a value set earlier survives.
void Animator::makeRoom() {
    // Every parameter has its place from the start (false, as one never set reads): the first
    // time a trigger sets one in play makes no entry.
    for (const std::string& p : parameters)
        values_.try_emplace(p, false);
}

void Animator::setBool(std::string_view name, bool value) {
    if (!hasParameter(name)) {
        engine().log().warning("Animator on " + object().path() + " has no parameter \"" +
                               std::string(name) + "\"");
        return;
    }
    auto it = values_.find(name);
    // Needed for a name added to parameters after makeRoom ran.
    if (it == values_.end())
        values_.emplace(std::string(name), value);
    else
        it->second = value;
}

// A name never set reads as false, without a warning.
bool Animator::getBool(std::string_view name) const {
    auto it = values_.find(name);
    return it != values_.end() && it->second;
}

bool Animator::hasParameter(std::string_view name) const {
    return std::find(parameters.begin(), parameters.end(), name) != parameters.end();
}

void ClipPlayer::awake() {
    // Clips may also have been added in code before the object woke.
    for (std::size_t i = 0; i < clipNames.size(); ++i) {
        // A clip that already exists under this name keeps its own settings, and a repeated name
        // is added once. Entries missing from the shorter lists keep the AnimationClip defaults.
        if (clip(clipNames[i])) continue;
        AnimationClip c;
        c.name = clipNames[i];
        if (i < clipLengths.size()) c.length = clipLengths[i];
        if (i < clipLayers.size()) c.layer = clipLayers[i];
        clips_.push_back(std::move(c));
    }
}

// The pointer leads into clips_, so it must not be kept across anything that adds a clip.
AnimationClip* ClipPlayer::clip(std::string_view name) {
    for (AnimationClip& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

bool ClipPlayer::play(std::string_view name) {
    AnimationClip* c = clip(name);
    // Returns before the loop, so an unknown name stops nothing.
    if (!c) return false;
    for (AnimationClip& other : clips_)
        if (&other != c && other.layer == c->layer) other.playing = false;
    // time is not reset: a clip resumes from where it last stood.
    c->playing = true;
    return true;
}

bool ClipPlayer::isPlaying(std::string_view name) const {
    for (const AnimationClip& c : clips_)
        if (c.name == name) return c.playing;
    return false;
}

const AnimationClip* ClipPlayer::current() const {
    for (const AnimationClip& c : clips_)
        if (c.playing && c.layer == 0) return &c;
    return nullptr;
}

void ClipPlayer::update() {
    const float dt = engine().time().deltaTime;
    for (AnimationClip& c : clips_) {
        // A clip without positive length holds its time; fmod by zero would give NaN.
        if (!c.playing || c.length <= 0.0f) continue;
        c.time = std::fmod(c.time + dt * c.speed, c.length);
        // fmod keeps the sign of its first argument, so backward play needs this: with length 2,
        // time 0.1 and a step of -0.3, -0.2 becomes 1.8.
        if (c.time < 0.0f) c.time += c.length;
    }
}

} // namespace engine
