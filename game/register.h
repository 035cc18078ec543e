#pragma once

namespace engine {
class TypeRegistry;
}

namespace game {

/// Adds every component type of the game to the registry the content loader reads.
void registerTypes(engine::TypeRegistry& types);

} // namespace game
