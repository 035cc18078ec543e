#pragma once
// The drag every awake body feels each step, as Bullet applies it (v *= (1 - d)^dt for its linear
// and angular damping d), without asking the C library for the same power again and again: a
// level has a handful of drag settings and one step length, yet Bullet works the power out twice
// per body per step. The powers are the C library's own, kept once worked out, so every velocity
// keeps the bits Bullet's own damping gives it. Private to engine/physics.

#include <btBulletDynamicsCommon.h>
#include <cstdint>

namespace engine::physics_detail {

/// powf(base, exponent), remembered for the last few pairs of inputs it was asked for.
class PowerMemo {
public:
    float pow(float base, float exponent);

private:
    static constexpr int kSlots = 8;
    struct Slot {
        std::uint64_t key = 0; ///< base's bits in the high half, exponent's in the low
        float value = 0.0f;
        bool used = false;
    };
    Slot slots_[kSlots];
    int next_ = 0; ///< the slot the next new pair of inputs takes
};

/// What Bullet does to each awake dynamic body before the collision search: its velocities
/// damped by its linear and angular damping over `dt`, then its unconstrained pose at the end of
/// the step worked out into its interpolation transform. Bodies that are static or kinematic are
/// left alone. Bodies made with Bullet's "additional damping" are not supported (the world never
/// makes one).
void dampAndPredict(btRigidBody* const* bodies, int count, float dt, PowerMemo& memo);

} // namespace engine::physics_detail
