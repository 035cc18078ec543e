#pragma once
// Contact points for the shape pairs a town is mostly made of, worked out directly instead of by
// Bullet's general search (GJK and its penetration solver, or its plane test's transforms and
// support function): a sphere, box or capsule on the ground plane, a sphere or a capsule against a
// box or a capsule. Two spheres and two boxes keep Bullet's own exact tests. Private to
// engine/physics.
//
// Shapes are measured as Bullet's own box and plane tests measure them: a box has sharp edges
// (its margin is inside its size), a sphere and a capsule are round by their radius. Each pair
// gives one point a step, its nearest, as Bullet's tests do: the pair's manifold keeps the points
// of earlier steps while they hold, so a crate at rest soon stands on four.

#include <btBulletCollisionCommon.h>
#include <memory>

namespace engine::physics_detail {

/// One contact point in Bullet's terms for a pair (A, B): `normal` is unit length and points from
/// B towards A, `onB` lies on B's surface, `depth` is the signed separation along the normal
/// (negative: the shapes overlap by that much). A's deepest point is `onB + normal * depth`.
struct ShapeContact {
    btVector3 normal;
    btVector3 onB;
    float depth = 0.0f;
};

/// Whether the pair of shape kinds is measured here (either order).
bool ownContactPair(int shapeTypeA, int shapeTypeB);

/// The contact between A and B when they are at most `reach` apart: false when further apart or
/// when the pair is not measured here.
bool shapeContact(const btCollisionShape& a, const btTransform& ta, const btCollisionShape& b,
                  const btTransform& tb, float reach, ShapeContact& out);

/// The Bullet collision algorithm creator for these measures.
std::unique_ptr<btCollisionAlgorithmCreateFunc> makeOwnContactCreator();

/// Has `dispatcher` use `creator` (from makeOwnContactCreator, outliving the dispatcher's pairs)
/// for the pairs measured here; every other pair keeps the algorithm it had.
void useOwnContacts(btCollisionDispatcher& dispatcher, btCollisionAlgorithmCreateFunc& creator);

} // namespace engine::physics_detail
