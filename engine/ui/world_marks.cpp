#include "engine/ui/world_marks.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Closer to the camera's plane than this (in clip w) a point has no meaningful place.
constexpr float kMinW = 1e-4f;
} // namespace

std::optional<Vec2> projectToScreen(const glm::mat4& viewProjection, const Vec3& world,
                                    const Vec2& screen) {
    const Vec4 clip = viewProjection * Vec4(world, 1.0f);
    if (!(clip.w > kMinW)) return std::nullopt;
    const Vec2 ndc = Vec2(clip) / clip.w;
    return Vec2((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
}

bool onScreen(const glm::mat4& viewProjection, const Vec3& world, const Vec2& screen, float inset) {
    const auto p = projectToScreen(viewProjection, world, screen);
    return p && p->x >= inset && p->y >= inset && p->x <= screen.x - inset &&
           p->y <= screen.y - inset;
}

EdgeArrow edgeArrowToward(const glm::mat4& viewProjection, const Vec3& world, const Vec2& screen,
                          float margin) {
    const Vec4 clip = viewProjection * Vec4(world, 1.0f);
    // The direction in clip x and y keeps the side a point lies on whether it is in front of the
    // camera or behind it; dividing by w would mirror the points behind.
    Vec2 dir(clip.x * 0.5f * screen.x, -clip.y * 0.5f * screen.y);
    // Behind the camera the way to turn is sideways, and down rather than up.
    if (clip.w < 0.0f) dir.y = std::abs(dir.y);
    const float length = glm::length(dir);
    if (length > 1e-6f && std::isfinite(length))
        dir /= length;
    else
        dir = Vec2(0.0f, 1.0f); // straight behind (or on the camera's axis): down
    const Vec2 centre = screen * 0.5f;
    const Vec2 half = glm::max(centre - Vec2(margin), Vec2(0.0f));
    // Out along the direction to the first side of the inset rectangle it meets.
    float t = 1e9f;
    if (std::abs(dir.x) > 1e-6f) t = std::min(t, half.x / std::abs(dir.x));
    if (std::abs(dir.y) > 1e-6f) t = std::min(t, half.y / std::abs(dir.y));
    if (t >= 1e9f) t = 0.0f;
    EdgeArrow a;
    a.position = centre + dir * t;
    a.angleDegrees = glm::degrees(std::atan2(dir.x, -dir.y));
    return a;
}

} // namespace engine
