#pragma once
// What the physics layer reports to components.

#include "engine/core/math.h"

namespace engine {

class Object;

/// A contact that began this physics step.
struct Collision {
    /// The other party: the object that carries its physics body, or the object of the collider
    /// that was hit when that collider has no body.
    Object* other = nullptr;
    /// The object of the other party's collider itself.
    Object* otherCollider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f}; ///< from the other party towards this one
    Vec3 relativeVelocity{0.0f};
    float impulse = 0.0f;
};

} // namespace engine
