/*
 * Scales fixed linear and angular rates by the frame's time step and applies them to the owning
 * object, caching the turn's quaternion between frames.
 */
#include "engine/motion/mover.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <cstring>

namespace engine {

// A velocity of 10 with a dt of 0.02 moves 0.2 units.
void ConstantMover::update() {
    const Time& t = engine().time();
    const float dt = realTime ? t.unscaledDeltaTime : t.deltaTime;
    if (dt == 0.0f) return;
    Object& o = object();
    const Space space = worldSpace ? Space::World : Space::Self;
    if (velocity != Vec3{0.0f}) o.translate(velocity * dt, space);
    if (angularVelocity != Vec3{0.0f}) {
        const Vec3 angles = angularVelocity * dt;
        if (std::memcmp(&angles, &turnAngles_, sizeof angles) != 0) {
            turnAngles_ = angles;
            turn_ = eulerToQuat(angles);
        }
        // turn_ matches angles on both paths: just rebuilt, or kept because the bits were equal.
        o.rotate(turn_, space);
    }
}

} // namespace engine
