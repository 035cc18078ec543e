/*
 * Turns one angle toward another across the 0/360 seam.
 */
#include "game/camera/clamp_angle.h"

#include <cmath>

namespace game {

float lerpAngle(float a, float b, float t) {
    float d = b - a;
    // From 350 to 10, d goes from -340 to 20, so t = 1 returns 370, unwrapped.
    d = std::clamp(d - std::floor(d / 360.0f) * 360.0f, 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return a + d * std::clamp(t, 0.0f, 1.0f);
}

} // namespace game
