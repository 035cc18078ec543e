#include "engine/physics/damping.h"

#include <cmath>
#include <cstring>

namespace engine::physics_detail {

namespace {
std::uint32_t bitsOf(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
} // namespace

float PowerMemo::pow(float base, float exponent) {
    // Keyed by bits, not by value: -0 and +0, or two NaNs, may give different powers.
    const std::uint64_t key = std::uint64_t{bitsOf(base)} << 32 | bitsOf(exponent);
    for (const Slot& s : slots_)
        if (s.used && s.key == key) return s.value;
    Slot& s = slots_[next_];
    next_ = (next_ + 1) % kSlots;
    s.key = key;
    s.value = std::pow(base, exponent); // the float overload: the C library's powf, as Bullet's
    s.used = true;
    return s.value;
}

void dampAndPredict(btRigidBody* const* bodies, int count, float dt, PowerMemo& memo) {
    for (int i = 0; i < count; ++i) {
        btRigidBody* body = bodies[i];
        if (body->isStaticOrKinematicObject()) continue;
        // Bullet's order: the linear factor, the angular one, each velocity scaled in place.
        const float linear = memo.pow(1.0f - body->getLinearDamping(), dt);
        const float angular = memo.pow(1.0f - body->getAngularDamping(), dt);
        btVector3 v = body->getLinearVelocity();
        v *= linear;
        body->setLinearVelocity(v);
        btVector3 w = body->getAngularVelocity();
        w *= angular;
        body->setAngularVelocity(w);
        body->predictIntegratedTransform(dt, body->getInterpolationWorldTransform());
    }
}

} // namespace engine::physics_detail
