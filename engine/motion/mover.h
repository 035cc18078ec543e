#pragma once
// The constant-motion mover: moves and turns its object at fixed rates every frame while it is
// live. Vehicles drive the town's roads on these; whatever stops a vehicle just disables them.

#include "engine/base/math.h"
#include "engine/core/component.h"

namespace engine {

class ConstantMover : public Component {
    ENGINE_COMPONENT(ConstantMover)
public:
    /// Units per second.
    Vec3 velocity{0.0f};
    /// Degrees per second about each axis (Euler order of the engine: roll, pitch, then yaw).
    Vec3 angularVelocity{0.0f};
    /// The rates are in world axes instead of the object's own.
    bool worldSpace = false;
    /// Run on real time instead of game time (keeps moving while the game is frozen).
    bool realTime = false;

    void update() override;

    static void describe(TypeBuilder<ConstantMover>& t) {
        t.field("velocity", &ConstantMover::velocity)
            .field("angularVelocity", &ConstantMover::angularVelocity)
            .field("worldSpace", &ConstantMover::worldSpace)
            .field("realTime", &ConstantMover::realTime);
    }

private:
    /// The last frame's turn and the angles it was made from, bit for bit: frames of one length
    /// (a fixed clock, a steady frame rate) turn by the same amount, worked out once.
    Vec3 turnAngles_{0.0f};
    Quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace engine
