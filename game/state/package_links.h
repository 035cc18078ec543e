#pragma once
// Links the engine's packages to the game's shared state where the packages read it: the
// vehicle controller takes its button or joystick mode from `GameConstants::activeMode`.

namespace engine {
class Engine;
}

namespace game {

void linkPackages(engine::Engine& engine);

} // namespace game
