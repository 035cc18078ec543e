#pragma once
// Angle helpers shared by the cameras.

#include <algorithm>

namespace game {

/// Wraps once (below -360 gains 360, then above 360 loses 360) and clamps into [min, max]. The
/// wrap is not repeated: -800 becomes -440 and is then clamped.
inline float clampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return std::clamp(angle, min, max);
}

/// a + (b - a) * clamp(t, 0, 1).
inline float lerpClamped(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

/// Turns from a toward b the short way round, by the fraction t (clamped to [0, 1]).
float lerpAngle(float a, float b, float t);

} // namespace game
