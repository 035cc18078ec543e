#pragma once
// Conversions between the engine's math types and Bullet's, and the collision groups that
// decide which kinds of object may touch. Private to engine/physics.

#include "engine/base/math.h"

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline btTransform toBt(const Vec3& p, const Quat& q) {
    return btTransform(toBt(q), toBt(p));
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat{q.w(), q.x(), q.y(), q.z()};
}

// What a Bullet collision object's user index says its user pointer is.
inline constexpr int kOwnerBody = 1;     ///< a RigidBody (its compound holds the solid colliders)
inline constexpr int kOwnerCollider = 2; ///< a Collider with an object of its own

// Collision groups. Static things never meet static things; kinematic bodies meet dynamic
// bodies and triggers (a goose pinned in place still stands inside a zone); triggers never meet
// triggers.
inline constexpr int kGroupDynamic = 1 << 0;
inline constexpr int kGroupKinematic = 1 << 1;
inline constexpr int kGroupStatic = 1 << 2;
inline constexpr int kGroupStaticTrigger = 1 << 3;
inline constexpr int kGroupMovingTrigger = 1 << 4;
/// Every trigger is in one of these, and nothing else is.
inline constexpr int kTriggerGroups = kGroupStaticTrigger | kGroupMovingTrigger;

inline constexpr int kMaskDynamic =
    kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupStaticTrigger | kGroupMovingTrigger;
inline constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupMovingTrigger;
inline constexpr int kMaskStatic = kGroupDynamic | kGroupMovingTrigger;
inline constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic;
inline constexpr int kMaskMovingTrigger = kGroupDynamic | kGroupKinematic | kGroupStatic;

/// Small differences come from writing a world pose through a parent and reading it back.
inline bool samePose(const Vec3& p0, const Quat& q0, const Vec3& p1, const Quat& q1) {
    const Vec3 d = p0 - p1;
    if (glm::dot(d, d) > 1e-10f) return false;
    return std::abs(glm::dot(q0, q1)) > 1.0f - 1e-7f;
}

} // namespace engine::physics_detail
