#pragma once
// How near two collision shapes are, for the trigger tests the world runs after every step.
// Private to engine/physics.
//
// The shapes are measured as Bullet measures them: a core (a box, a segment or a point) with the
// shape's margin rounded around it.

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

/// Separation of two shapes in metres (zero or less: they overlap), by GJK on their cores; a
/// convex shape against a static plane is measured directly.
float separation(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                 const btTransform& tb);

/// Whether two shapes are at most `limit` metres apart: the answer `separation(...) <= limit`
/// gives, found for boxes, spheres and capsules without GJK in nearly every case.
bool within(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
            const btTransform& tb, float limit);

/// The radius of the least sphere about a sphere's, box's or capsule's origin that holds the
/// whole shape, margin included; negative for any other shape.
float outerRadius(const btCollisionShape& s);

} // namespace engine::physics_detail
