#include "engine/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

namespace engine {

namespace {

constexpr float kTiny = 1e-5f;

/// A unit vector at right angles to `v`.
Vec3 anyPerpendicular(const Vec3& v) {
    const Vec3 other = std::abs(v.y) < 0.9f ? kUp : kRight;
    return glm::normalize(glm::cross(v, other));
}

Quat turnBetween(const Vec3& from, const Vec3& to) {
    const float a = glm::length(from), b = glm::length(to);
    if (a < kTiny || b < kTiny) return Quat{1.0f, 0.0f, 0.0f, 0.0f};
    return glm::rotation(from / a, to / b);
}

} // namespace

TwoBoneSolution solveTwoBone(const Vec3& root, const Vec3& mid, const Vec3& end,
                             const Vec3& target) {
    TwoBoneSolution out;
    out.mid = mid;
    out.end = end;
    const float upper = glm::length(mid - root);
    const float lower = glm::length(end - mid);
    if (upper < kTiny || lower < kTiny) return out;

    // Direction to the target; a target on the root keeps the chain's own direction.
    Vec3 toTarget = target - root;
    float reach = glm::length(toTarget);
    Vec3 dir = reach > kTiny ? toTarget / reach : end - root;
    if (glm::length(dir) < kTiny) dir = mid - root;
    dir = glm::normalize(dir);
    // Out of reach: straight toward it; too close: folded as far as the bones allow.
    reach = std::clamp(reach, std::abs(upper - lower), upper + lower);

    // The bend side: where the elbow points now, at right angles to the target direction.
    Vec3 bend = (mid - root) - glm::dot(mid - root, dir) * dir;
    bend = glm::length(bend) > kTiny * upper ? glm::normalize(bend) : anyPerpendicular(dir);

    // Law of cosines for the angle at the root between the target direction and the upper bone.
    const float cosRoot =
        reach > kTiny
            ? std::clamp((upper * upper + reach * reach - lower * lower) / (2.0f * upper * reach),
                         -1.0f, 1.0f)
            : 1.0f;
    const float sinRoot = std::sqrt(std::max(0.0f, 1.0f - cosRoot * cosRoot));
    const Vec3 newMid = root + upper * (cosRoot * dir + sinRoot * bend);
    const Vec3 reached = root + reach * dir;
    Vec3 lowerDir = reached - newMid;
    lowerDir = glm::length(lowerDir) > kTiny ? glm::normalize(lowerDir) : dir;
    const Vec3 newEnd = newMid + lower * lowerDir;

    out.upperTurn = turnBetween(mid - root, newMid - root);
    const Vec3 carriedLower = out.upperTurn * (end - mid);
    out.lowerTurn = turnBetween(carriedLower, newEnd - newMid);
    out.mid = newMid;
    out.end = newEnd;
    return out;
}

} // namespace engine
