#pragma once
// The two-bone IK solver: an upper bone from `root` to `mid` and a lower one from `mid` to `end`
// (an arm: shoulder, elbow, hand). It bends the chain in the plane it already lies in so the end
// reaches the target, or, for a target out of reach, stretches straight toward it.

#include "engine/base/math.h"

namespace engine {

struct TwoBoneSolution {
    /// World rotation to apply to the upper bone (about root), then to the lower (about mid).
    Quat upperTurn{1.0f, 0.0f, 0.0f, 0.0f};
    Quat lowerTurn{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 mid{0.0f};
    Vec3 end{0.0f};
};

/// A chain with a bone of (near) zero length cannot bend: it is returned unchanged.
TwoBoneSolution solveTwoBone(const Vec3& root, const Vec3& mid, const Vec3& end,
                             const Vec3& target);

} // namespace engine
