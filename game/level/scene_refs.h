#pragma once
// Small helpers for the scene references the level components hold.

#include "engine/core/object.h"

namespace game {

/// A reference the scene left empty is skipped rather than crashing the level; the scene
/// validator reports the required ones.
inline void setActive(engine::Object* object, bool active) {
    if (object) object->setActive(active);
}

} // namespace game
