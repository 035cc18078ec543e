/*
 * Turns the throttle axis into a clip, a body state and a top speed for the goose. update sorts
 * the axis value into a gait and applies that gait anew each frame, as long as updateCheck is
 * true. The one-shot actions clear updateCheck so their clip or pause is not overwritten on the
 * next frame, and idle or restore sets it again. The helpers look up the components from goat on
 * every call, and warn once for each thing they miss.
 */
#include "game/player/animation_loader.h"

#include "engine/anim/animation.h"
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle.h"
#include "game/level/game_play_manager.h"

namespace game {

namespace {
// Both ends of each band belong to it. Values between the bands, above -0.01 and below 0.1, count
// as standing.
constexpr float kForwardMin = 0.1f;
constexpr float kForwardMax = 1.0f;
constexpr float kBackwardMin = -1.0f;
constexpr float kBackwardMax = -0.01f;

// One bit for each kind of missing reference, so that warnOnce can remember them all in a single
// unsigned.
enum Missing : unsigned {
    kNoGoat = 1u << 0,
    kNoClips = 1u << 1,
    kNoBody = 1u << 2,
    kNoController = 1u << 3,
    kNoGpm = 1u << 4,
};
} // namespace

void AnimationLoader::describe(engine::TypeBuilder<AnimationLoader>& t) {
    t.required("goat", &AnimationLoader::goat)
        .field("updateCheck", &AnimationLoader::updateCheck)
        .field("runbutton", &AnimationLoader::runbutton)
        .field("isAttacking", &AnimationLoader::isAttacking)
        .field("ishowling", &AnimationLoader::ishowling)
        .field("gpm", &AnimationLoader::gpm);
    t.op("attacking", &AnimationLoader::attacking)
        .op("notAttacking", &AnimationLoader::notAttacking)
        .op("run", &AnimationLoader::run)
        .op("idle", &AnimationLoader::idle)
        .op("restore", &AnimationLoader::restore)
        .op("Howl", &AnimationLoader::Howl)
        .op("notHowl", &AnimationLoader::notHowl)
        .op("levelcomplete", &AnimationLoader::levelcomplete);
}

// For example 0.1 walks forward, 0.05 stands, -0.05 walks backward and -0.005 stands. Values
// beyond 1 or -1 lie outside both bands and stand as well.
AnimationLoader::Gait AnimationLoader::gaitFor(float v) {
    // Written as inclusive range tests so a NaN fails both and stands.
    if (v >= kForwardMin && v <= kForwardMax) return Gait::Forward;
    if (v >= kBackwardMin && v <= kBackwardMax) return Gait::Backward;
    return Gait::Stand;
}

void AnimationLoader::update() {
    if (!updateCheck) return;
    switch (gaitFor(verticalAxis())) {
    case Gait::Forward:
        if (engine::ClipPlayer* c = clips()) {
            // Set on every forward frame because the backward gait uses the same clip and leaves
            // its speed at -1.
            if (engine::AnimationClip* walk = c->clip(kWalk)) walk->speed = 1.0f;
            c->play(kWalk);
        }
        setKinematic(false);
        // Also brings the limit back to 30 after run raised it to 40.
        setTopSpeed(kWalkTopSpeed);
        if (runbutton) runbutton->setActive(true);
        break;
    case Gait::Backward:
        // Played backwards from its end, restarted there every frame the throttle is held back.
        if (engine::ClipPlayer* c = clips()) {
            if (engine::AnimationClip* walk = c->clip(kWalk)) {
                walk->speed = -1.0f;
                // With a negative speed the clip runs toward its start, so it has to begin at its
                // end; from time 0 there would be nothing left to play.
                walk->time = walk->length;
            }
            c->play(kWalk);
        }
        setKinematic(false);
        break;
    case Gait::Stand:
        play(kIdle);
        // Pinned so the goose does not slide or drift while it eats.
        setKinematic(true);
        if (runbutton) runbutton->setActive(false);
        break;
    }
}

// Flaps the wings with the per-frame logic locked, since update would otherwise replace the flap
// with a walk or idle clip on the next frame. The delayed restore only lifts the lock; isAttacking
// stays true until notAttacking.
void AnimationLoader::attacking() {
    isAttacking = true;
    updateCheck = false;
    play(kFlap);
    // The method is named by a string, so renaming restore means changing it here, in Howl and in
    // describe.
    invoke("restore", kAttackLock);
}

void AnimationLoader::notAttacking() {
    isAttacking = false;
}

// Schedules no restore of its own, unlike attacking and Howl: the run holds until idle or restore
// unlocks update.
void AnimationLoader::run() {
    updateCheck = false;
    if (engine::ClipPlayer* c = clips()) {
        if (engine::AnimationClip* clip = c->clip(kRun)) clip->speed = 2.0f;
        c->play(kRun);
    }
    setTopSpeed(kRunTopSpeed);
}

// Ends a run. The idle clip may last only until the next update, which picks the gait from the
// throttle again.
void AnimationLoader::idle() {
    play(kIdle);
    updateCheck = true;
}

// Only lifts the lock and plays nothing; the next update chooses the clip, body state and speed.
void AnimationLoader::restore() {
    updateCheck = true;
}

void AnimationLoader::Howl() {
    // No clip: whatever the goose was doing goes on while the howl holds the input off.
    ishowling = true;
    updateCheck = false;
    // The lock lasts 2.75 against 0.75 for an attack. As there, the flag set above is not cleared
    // by restore, only by notHowl.
    invoke("restore", kHowlLock);
}

void AnimationLoader::notHowl() {
    ishowling = false;
}

void AnimationLoader::levelcomplete() {
    if (!gpm) {
        warnOnce(kNoGpm, "gpm is not set");
        return;
    }
    gpm->LevelComplete();
}

// ---------------------------------------------------------------- lookups

float AnimationLoader::verticalAxis() const {
    // The axis name belongs to the driving settings, so the goose walks on whatever drives it.
    const engine::VehicleSettings& settings = *engine().service<engine::VehicleSettings>();
    return engine().service<engine::Controls>()->axis(settings.verticalAxis);
}

engine::ClipPlayer* AnimationLoader::clips() const {
    if (!goat) {
        warnOnce(kNoGoat, "goat is not set");
        return nullptr;
    }
    // Not cached, so goat can be pointed at another model while running.
    engine::ClipPlayer* c = goat->getComponent<engine::ClipPlayer>();
    if (!c) warnOnce(kNoClips, "goat has no ClipPlayer");
    return c;
}

void AnimationLoader::play(std::string_view clip) const {
    if (engine::ClipPlayer* c = clips()) c->play(clip);
}

void AnimationLoader::setKinematic(bool kinematic) const {
    if (!goat) return warnOnce(kNoGoat, "goat is not set");
    engine::RigidBody* rb = goat->getComponentInParent<engine::RigidBody>();
    if (!rb) return warnOnce(kNoBody, "no RigidBody on goat or its parents");
    rb->setKinematic(kinematic);
}

void AnimationLoader::setTopSpeed(float speed) const {
    if (!goat) return warnOnce(kNoGoat, "goat is not set");
    engine::VehicleController* vc = goat->getComponentInParent<engine::VehicleController>();
    if (!vc) return warnOnce(kNoController, "no VehicleController on goat or its parents");
    vc->topSpeed = speed;
}

// Logs each kind of problem once in the component's life, as the callers may run every frame. A
// missing goat (1) and then a missing body (4) leave warned_ at 5, and both stay quiet from then
// on.
void AnimationLoader::warnOnce(unsigned what, const char* text) const {
    if (warned_ & what) return;
    warned_ |= what;
    engine().log().warning("AnimationLoader on " + object().path() + ": " + text);
}

} // namespace game
