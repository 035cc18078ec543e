/*
 * Moves two separate chains of trigger markers along, one for the player and one for the rival,
 * and ends the level at a second finish pass. Each trigger handler checks the marker's own tag and
 * the visitor's tag, then hands over through passMarker. The player's passes go into the shared
 * GameConstants::hitCount, while the rival's stay on the finish marker itself.
 */
#include "game/objectives/check_points.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "game/level/game_play_manager.h"
#include "game/level/level_outcome.h"
#include "game/state/game_constants.h"

#include <string>

namespace game {

void passMarker(engine::Component& marker, engine::Object* next) {
    // Off before on, so a marker that names itself as next ends up active again.
    marker.object().setActive(false);
    if (next)
        next->setActive(true);
    else
        marker.engine().log().warning(marker.object().path() + ": " +
                                      std::string(marker.type().name) +
                                      ".nextCheckPoint is not set; the chain ends here");
}

void CheckPoints::describe(engine::TypeBuilder<CheckPoints>& t) {
    t.required("nextCheckPoint", &CheckPoints::nextCheckPoint)
        .required("gpm", &CheckPoints::gpm)
        .field("text", &CheckPoints::text);
}

void CheckPoints::onTriggerEnter(engine::Object& other) {
    // Two independent tests: a marker is one kind or the other, by its own tag.
    if (tag() == "checkPoint" && other.compareTag("Player")) passMarker(*this, nextCheckPoint);
    if (tag() == "Finish" && other.compareTag("Player")) {
        GameConstants::hitCount += 1;
        passMarker(*this, nextCheckPoint);
        const std::string count = std::to_string(GameConstants::hitCount);
        if (text)
            text->setText(count + " / " + std::to_string(kFinishPasses));
        else
            engine().log().warning(object().path() + ": CheckPoints.text is not set");
        log("hitcount: " + count);
        // An exact match, so completion is asked for at the pass that lifts the count from 1 to 2
        // and not at a later one; the label then reads "2 / 2".
        if (GameConstants::hitCount == kFinishPasses) {
            if (gpm)
                gpm->LevelComplete();
            else
                engine().log().warning(object().path() + ": CheckPoints.gpm is not set");
        }
    }
}

void EnemyCheckPoints::describe(engine::TypeBuilder<EnemyCheckPoints>& t) {
    t.required("nextCheckPoint", &EnemyCheckPoints::nextCheckPoint)
        .required("gpm", &EnemyCheckPoints::gpm)
        .field("enemyHitCount", &EnemyCheckPoints::enemyHitCount);
}

void EnemyCheckPoints::onTriggerEnter(engine::Object& other) {
    if (tag() == "enemyCheckPoints" && other.compareTag("enemy")) passMarker(*this, nextCheckPoint);
    if (tag() == "enemyFinish" && other.compareTag("enemy")) {
        // Kept per component, so both passes have to cross this same marker: the rival's chain
        // must lead back to it.
        enemyHitCount += 1;
        passMarker(*this, nextCheckPoint);
        log("enemyHitCount: " + std::to_string(enemyHitCount));
        if (enemyHitCount == kFinishPasses) {
            // The fail reason goes out even when gpm is missing; just the GameOver call is skipped
            // then.
            engine().events().publish(FailRequested{FailReason::RivalFinished});
            if (gpm)
                gpm->GameOver();
            else
                engine().log().warning(object().path() + ": EnemyCheckPoints.gpm is not set");
        }
    }
}

} // namespace game
