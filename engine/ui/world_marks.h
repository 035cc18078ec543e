#pragma once
// Where a point of the world shows on the screen, for pictures drawn over it in the UI pass
// (WorldMarkers): the projection through the frame's camera, and the arrow at the screen's edge
// that points toward a point off the screen, behind the camera included.

#include "engine/base/math.h"

#include <optional>

namespace engine {

/// The pixel (origin top left, y down) at which `world` shows in a picture of `screen` pixels
/// seen through `viewProjection` (world to GL clip space); nothing when it lies behind the camera
/// or on its plane.
std::optional<Vec2> projectToScreen(const glm::mat4& viewProjection, const Vec3& world,
                                    const Vec2& screen);

/// Whether `world` shows inside the picture, `inset` pixels clear of every edge.
bool onScreen(const glm::mat4& viewProjection, const Vec3& world, const Vec2& screen,
              float inset = 0.0f);

struct EdgeArrow {
    Vec2 position{0.0f};       ///< pixels: on the ring `margin` inside the screen's edge
    float angleDegrees = 0.0f; ///< clockwise on the screen from pointing straight up
};

/// The arrow that tells which way to turn for `world`: from the picture's centre toward the point
/// as the camera sees it (a point behind the camera counts by the side it lies on, and straight
/// behind points down), out to `margin` pixels inside the edge.
EdgeArrow edgeArrowToward(const glm::mat4& viewProjection, const Vec3& world, const Vec2& screen,
                          float margin);

} // namespace engine
