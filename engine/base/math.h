#pragma once
// Math types and the transform conventions every component relies on.
//
// Axes: +x right, +y up, +z forward. Euler angles are in degrees and compose as
//   Euler(x, y, z) = R(y about up) * R(x about right) * R(z about forward),
// so the roll is applied first and the yaw last. Angles read back lie in [0, 360).

#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

/// Rotation from Euler angles in degrees, in the convention above.
Quat eulerToQuat(const Vec3& degrees);
/// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 quatToEuler(const Quat& q);
/// quatToEuler(q).y, the yaw alone (what keeping a heading needs), without the other two angles.
float quatYaw(const Quat& q);
/// Rotation of `degrees` about `axis` (normalised here).
Quat angleAxis(float degrees, const Vec3& axis);
/// Rotation whose forward (+z) points along `direction`, with its up as close to `up` as it can be.
/// A zero direction gives the identity.
Quat lookRotation(const Vec3& direction, const Vec3& up = kUp);
/// Wraps an angle in degrees into [0, 360).
float wrapDegrees(float degrees);

/// The very same bits (not only equal: -0 differs from 0), for answers kept against their input.
inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool sameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
inline bool sameBits(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace engine
