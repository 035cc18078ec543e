#pragma once

namespace engine {

class TypeRegistry;

/// Adds the engine's own component types (widgets, audio, animation, physics, packages) to a
/// registry.
void registerEngineTypes(TypeRegistry& types);

} // namespace engine
