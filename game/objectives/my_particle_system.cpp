/*
 * Counts particle collisions in GC::hitCount and takes a fire through three objects until it is
 * out. At the last threshold onParticleCollision queues completeScene, which chooses by level
 * between levelcomplete and returnToGame and queues that by name. returnToGame sets the count back
 * to zero for the next fire. The count is shared: other instances raise the same number, and
 * UserHealth reads it.
 */
#include "game/objectives/my_particle_system.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

namespace game {

using GC = GameConstants;

namespace {
constexpr const char* kSecondFireText = "Now extinguish the city shop";
} // namespace

void MyParticleSystem::describe(engine::TypeBuilder<MyParticleSystem>& t) {
    t.field("val", &MyParticleSystem::val)
        .required("fireHigh", &MyParticleSystem::fireHigh)
        .required("fireMedium", &MyParticleSystem::fireMedium)
        .required("fireLow", &MyParticleSystem::fireLow)
        .required("gpm", &MyParticleSystem::gpm);
    t.op("completeScene", &MyParticleSystem::completeScene)
        .op("returnToGame", &MyParticleSystem::returnToGame)
        .op("levelcomplete", &MyParticleSystem::levelcomplete);
}

void MyParticleSystem::start() {
    part = getComponent<engine::ParticleSystem>();
    collisionEvents.clear();
}

void MyParticleSystem::swap(engine::Object* off, engine::Object* on) const {
    // An empty stage is only reported; both switches below are still requested.
    if (!off || !on) {
        engine().log().warning(object().path() +
                               ": MyParticleSystem has an empty fire stage; the fire shows wrong");
    }
    setActive(off, false);
    setActive(on, true);
}

void MyParticleSystem::setCanvas(bool active) const {
    if (gpm) setActive(gpm->mainCanvas, active);
}

void MyParticleSystem::onParticleCollision(engine::Object& /*other*/) {
    // Every report counts, whatever the water struck.
    const int n = GC::hitCount;
    GC::hitCount = n + 1;
    val = static_cast<float>(n);
    // The thresholds are tested for equality, so each acts once per run of the count. Reports
    // after the 101st match nothing until returnToGame resets hitCount.
    if (n == kMediumAt) swap(fireHigh, fireMedium);
    if (val == static_cast<float>(kLowAt)) swap(fireMedium, fireLow);
    if (val == static_cast<float>(kOutAt)) {
        if (!fireLow)
            engine().log().warning(object().path() + ": MyParticleSystem.fireLow is not set");
        setActive(fireLow, false);
        if (gpm)
            gpm->fadeIn(0.0f);
        else
            engine().log().warning(object().path() + ": MyParticleSystem.gpm is not set");
        // Where the level completes, that comes 2.5 + 4 = 6.5 s after the fire goes out, since
        // completeScene queues the second wait.
        invoke("completeScene", kCompleteSceneDelay);
    }
}

void MyParticleSystem::completeScene() {
    switch (GC::activeLevel) {
    case 1:
    case 2:
        setCanvas(false);
        invoke("levelcomplete", kFollowUpDelay);
        break;
    case 5:
    case 8:
        setCanvas(false);
        // Two fires end these levels: the first finds the flag false, sets it and returns to play,
        // and the next finds it true and completes the level.
        if (GC::firstObjectiveCleared) {
            invoke("levelcomplete", kFollowUpDelay);
        } else {
            GC::firstObjectiveCleared = true;
            invoke("returnToGame", kFollowUpDelay);
        }
        break;
    case 7:
        // Level 7 leaves the canvas up and sets no flag here, so a fire put out leads back to
        // play.
        invoke("returnToGame", kFollowUpDelay);
        break;
    default:
        break;
    }
}

void MyParticleSystem::returnToGame() {
    switch (GC::activeLevel) {
    case 5:
        // The box hides the controls again until the player closes it.
        setCanvas(true);
        if (gpm && gpm->dialogScript) gpm->dialogScript->showObjBox(kSecondFireText);
        // Without the reset the count would stay at 101 or more and the next fire would not step
        // down.
        GC::hitCount = 0;
        break;
    case 7:
        setCanvas(true);
        GC::hitCount = 0;
        break;
    case 8:
        // Shown with the controls beside the box.
        if (gpm && gpm->dialogScript) gpm->dialogScript->showObjBox(kSecondFireText);
        setCanvas(true);
        GC::hitCount = 0;
        break;
    default:
        break;
    }
}

void MyParticleSystem::levelcomplete() {
    // Brings back the canvas that completeScene hid before the level is reported complete.
    setCanvas(true);
    if (gpm)
        gpm->LevelComplete();
    else
        engine().log().warning(object().path() + ": MyParticleSystem.gpm is not set");
}

} // namespace game
