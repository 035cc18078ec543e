#include "engine/base/math.h"

#include "engine/base/fmath.h"

#include <algorithm>
#include <cmath>

namespace engine {

float wrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // fmod of a value just below 0 can round up to exactly 360.
    if (d >= 360.0f) d = 0.0f;
    return d;
}

Quat angleAxis(float degrees, const Vec3& axis) {
    const float len = glm::length(axis);
    if (len <= 0.0f) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    if (degrees == 0.0f) {
        // No turn, most often an Euler angle left at 0: the sine and cosine of a zero half-angle
        // are the zero itself (with its sign) and 1, without calling them.
        const float half = glm::radians(degrees) * 0.5f;
        return Quat{1.0f, (axis / len) * half};
    }
    // cos and sin of the half-angle, the same bits on every build (engine/base/fmath.h).
    const float half = glm::radians(degrees) * 0.5f;
    return Quat{fm::cos(half), (axis / len) * fm::sin(half)};
}

namespace {

/// angleAxis about one of the unit axes, whose length is exactly 1: the same bits without the
/// length and the division.
Quat turnAboutUnit(float degrees, const Vec3& axis) {
    const float half = glm::radians(degrees) * 0.5f;
    if (degrees == 0.0f) return Quat{1.0f, axis * half};
    return Quat{fm::cos(half), axis * fm::sin(half)};
}

} // namespace

Quat eulerToQuat(const Vec3& degrees) {
    return turnAboutUnit(degrees.y, kUp) * turnAboutUnit(degrees.x, kRight) *
           turnAboutUnit(degrees.z, kForward);
}

namespace {

/// What quatToEuler reads of a rotation: its matrix, r(row, col), and the pitch's cosine.
struct EulerBasis {
    explicit EulerBasis(const Quat& q) : m(glm::mat3_cast(glm::normalize(q))) {
        // Pitch from both its sine and its cosine: asin alone loses precision close to straight
        // up or down, where a threshold on the sine would misread pitches of about 89 degrees.
        cx = std::sqrt(r(0, 2) * r(0, 2) + r(2, 2) * r(2, 2));
    }
    // glm is column-major: r(row, col) = m[col][row]. R = Ry * Rx * Rz gives
    // r(1,2) = -sin x, r(1,0) = cos x sin z, r(1,1) = cos x cos z, r(0,2) = sin y cos x, r(2,2) =
    // cos y cos x.
    float r(int row, int col) const { return m[col][row]; }
    bool locked() const { return !(cx > 1e-3f); }
    /// Radians.
    float yaw() const {
        // Gimbal lock: yaw and roll share one axis; put it all in the yaw.
        return locked() ? fm::atan2(-r(2, 0), r(0, 0)) : fm::atan2(r(0, 2), r(2, 2));
    }
    glm::mat3 m;
    float cx = 0.0f;
};

} // namespace

Vec3 quatToEuler(const Quat& q) {
    const EulerBasis b(q);
    const float x = fm::atan2(-b.r(1, 2), b.cx);
    const float y = b.yaw();
    const float z = b.locked() ? 0.0f : fm::atan2(b.r(1, 0), b.r(1, 1));
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)),
            wrapDegrees(glm::degrees(z))};
}

float quatYaw(const Quat& q) {
    return wrapDegrees(glm::degrees(EulerBasis(q).yaw()));
}

Quat lookRotation(const Vec3& direction, const Vec3& up) {
    const float len = glm::length(direction);
    if (len <= 1e-6f) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    const Vec3 f = direction / len;
    if (up == kUp) {
        // The common case (world up), in closed form: yaw about up after pitch about right, no
        // roll, from half-angle cosines, with no matrix and no trigonometry. Straight up or down
        // takes the general path below.
        const float h = std::sqrt(f.x * f.x + f.z * f.z);
        if (h > 1e-4f) {
            const float cosYaw = f.z / h;
            const float cy = std::sqrt(std::max(0.0f, 0.5f * (1.0f + cosYaw)));
            const float sy = std::copysign(std::sqrt(std::max(0.0f, 0.5f * (1.0f - cosYaw))), f.x);
            // Pitch: cos = h, sin = -f.y (a positive pitch turns forward down).
            const float cx = std::sqrt(std::max(0.0f, 0.5f * (1.0f + h)));
            const float sx = std::copysign(std::sqrt(std::max(0.0f, 0.5f * (1.0f - h))), -f.y);
            return glm::normalize(Quat{cy * cx, cy * sx, sy * cx, -sy * sx});
        }
    }
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) <= 1e-6f) {
        // Looking straight along `up`: any right vector will do; pick one that is stable.
        r = glm::cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

} // namespace engine
