/*
 * Loads the active level into the gameplay scene when the component starts. In a test run, awake
 * first overwrites the shared level and mode, and start then reads that level number back to pick
 * a content root and a starting point. The play controller supplies the rest of the scene, so one
 * call switches the screen and places the goat.
 */
#include "game/level/level_manager.h"

#include "engine/core/engine.h"
#include "game/level/dialog_script.h"
#include "game/level/game_play_manager.h"
#include "game/level/scene_refs.h"
#include "game/state/game_constants.h"

#include <string>

namespace game {

void LevelManager::describe(engine::TypeBuilder<LevelManager>& t) {
    t.field("level", &LevelManager::level)
        .field("activemode", &LevelManager::activemode)
        .field("testMode", &LevelManager::testMode)
        .required("gpm", &LevelManager::gpm)
        .required("levels", &LevelManager::levels)
        .required("startingPoints", &LevelManager::startingPoints);
    t.op("loadLevel", &LevelManager::loadLevel)
        .op("startGame", &LevelManager::startGame)
        .op("startFade", &LevelManager::startFade);
}

void LevelManager::awake() {
    if (!testMode) return;
    GameConstants::activeLevel = level;
    GameConstants::activeMode = activemode;
}

void LevelManager::start() {
    loadLevel();
}

void LevelManager::loadLevel() {
    const int current = GameConstants::activeLevel;
    // Checked before the cast: level 0 would otherwise become index -1 and wrap to a huge unsigned
    // value. Levels 1 to 7 map to entries 0 to 6.
    if (current < 1 || current > kLevelCount) return;
    const auto i = static_cast<std::size_t>(current - 1);
    // A scene with too few entries would otherwise read past the lists.
    if (i >= levels.size() || i >= startingPoints.size() || !levels[i] || !startingPoints[i]) {
        engine().log().error(object().path() + ": LevelManager has no level root or starting " +
                             "point for level " + std::to_string(current) + " (levels has " +
                             std::to_string(levels.size()) + ", startingPoints has " +
                             std::to_string(startingPoints.size()) + " entries)");
        return;
    }
    levels[i]->setActive(true);
    // Without a controller the level's content is still active, but no panel, camera or goat is
    // touched.
    if (!gpm) return;
    setActive(gpm->mainCanvas, false);
    if (gpm->dialogScript) gpm->dialogScript->object().setActive(true);
    // The last level, 7, runs with the countdown display hidden.
    setActive(gpm->timerShow, current != kLevelCount);
    setActive(gpm->goat, true);
    setActive(gpm->mainCam, true);
    setActive(gpm->goatControls, true);
    if (gpm->goat) {
        gpm->goat->setPosition(startingPoints[i]->position());
        gpm->goat->setRotation(startingPoints[i]->rotation());
    }
}

void LevelManager::startFade() {
    if (gpm) gpm->fadeIn(0.0f);
}

} // namespace game
