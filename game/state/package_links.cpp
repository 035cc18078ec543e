/*
 * Hands the vehicle settings a callback that reads the shared mode at each call, so later changes
 * show.
 */
#include "game/state/package_links.h"

#include "engine/core/engine.h"
#include "engine/vehicle/vehicle.h"
#include "game/state/game_constants.h"

namespace game {

void linkPackages(engine::Engine& engine) {
    engine.service<engine::VehicleSettings>()->controlModeSource = [] {
        return GameConstants::activeMode;
    };
}

} // namespace game
