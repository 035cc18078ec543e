#include "engine/vehicle/vehicle.h"

#include "engine/base/fmath.h"
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
/// Below this speed (m/s) steering fades out: a standing goose does not spin on the spot.
constexpr float kFullSteerSpeed = 2.0f;

float axisValue(float v) {
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

/// Moves `from` toward `to` by at most `step`.
float approach(float from, float to, float step) {
    if (from < to) return std::min(from + step, to);
    return std::max(from - step, to);
}
} // namespace

void VehicleController::describe(TypeBuilder<VehicleController>& t) {
    t.field("topSpeed", &VehicleController::topSpeed)
        .field("reverseSpeed", &VehicleController::reverseSpeed)
        .field("acceleration", &VehicleController::acceleration)
        .field("braking", &VehicleController::braking)
        .field("coasting", &VehicleController::coasting)
        .field("turnRate", &VehicleController::turnRate)
        .field("grip", &VehicleController::grip)
        .field("boostFactor", &VehicleController::boostFactor)
        .field("controlMode", &VehicleController::controlMode)
        .field("gasButton", &VehicleController::gasButton)
        .field("brakeButton", &VehicleController::brakeButton)
        .field("leftButton", &VehicleController::leftButton)
        .field("rightButton", &VehicleController::rightButton)
        .field("handbrakeButton", &VehicleController::handbrakeButton)
        .field("boostButton", &VehicleController::boostButton);
}

RigidBody* VehicleController::body() const {
    return object().getComponentInParent<RigidBody>();
}

float VehicleController::forwardSpeed() const {
    const RigidBody* rb = body();
    if (!rb) return 0.0f;
    Vec3 f = rb->object().forward();
    f.y = 0.0f;
    const float len = glm::length(f);
    return len > 1e-4f ? glm::dot(rb->velocity(), f / len) : 0.0f;
}

void VehicleController::awake() {
    // Held from here on: the fixed step reads them every time.
    settings_ = engine().service<VehicleSettings>();
    controls_ = engine().service<OnScreenControls>();
    const VehicleSettings& settings = *settings_;
    OnScreenControls& controls = *controls_;
    // The on-screen pedals move the throttle axis too, so whatever reads the throttle (the
    // goose's animation, say) sees the same input in button mode as in joystick mode.
    controls.bindButtonToAxis(gasButton, settings.verticalAxis, 1.0f);
    controls.bindButtonToAxis(brakeButton, settings.verticalAxis, -1.0f);
    RigidBody* rb = body();
    if (!rb) {
        engine().log().warning("VehicleController on " + object().path() +
                               ": no RigidBody on it or its parents");
        return;
    }
    // Upright from the first step on. The controller does the gripping itself: ground friction
    // on a body whose speed is set each step would only make it slew.
    rb->setFreezeRotation(true, false, true);
    rb->setFriction(0.0f);
}

int VehicleController::activeControlMode() const {
    const VehicleSettings& s = settings_ ? *settings_ : *engine().service<VehicleSettings>();
    return s.controlModeSource ? s.controlModeSource() : controlMode;
}

void VehicleController::readInput() {
    const VehicleSettings& s = *settings_;
    const OnScreenControls& c = *controls_;
    auto held = [&](const std::string& b) { return c.isHeld(b) ? 1.0f : 0.0f; };
    if (activeControlMode() == 1) {
        throttle_ = held(gasButton) - held(brakeButton);
        if (s.useSteeringWheel)
            steering_ = axisValue(c.getAxis(s.wheelAxis));
        else if (s.useTilt)
            steering_ = axisValue(c.getAxis(s.tiltAxis));
        else
            steering_ = held(rightButton) - held(leftButton);
    } else {
        throttle_ = axisValue(c.getAxis(s.verticalAxis));
        steering_ = axisValue(c.getAxis(s.horizontalAxis));
    }
    handbrake_ = c.isHeld(handbrakeButton);
    boost_ = c.isHeld(boostButton);
}

void VehicleController::fixedUpdate() {
    readInput();
    RigidBody* rb = body();
    if (!rb || !rb->inWorld() || rb->isKinematic()) return;
    const float dt = engine().time().fixedDeltaTime;

    Vec3 forward = rb->object().forward();
    forward.y = 0.0f;
    const float len = glm::length(forward);
    if (len < 1e-4f) return; // pointing straight up or down: nothing sensible to drive
    forward /= len;

    const Vec3 v = rb->velocity();
    float along = glm::dot(v, forward);
    Vec3 sideways = v - forward * along;
    sideways.y = 0.0f;

    const float top = std::max(0.0f, topSpeed) / kKmhPerMs * (boost_ ? boostFactor : 1.0f);
    const float back = std::max(0.0f, reverseSpeed) / kKmhPerMs;
    if (handbrake_) {
        along = approach(along, 0.0f, braking * dt);
    } else if (throttle_ > 0.0f && along < -0.1f) {
        along = approach(along, 0.0f, braking * dt); // braking out of a reverse
    } else if (throttle_ < 0.0f && along > 0.1f) {
        along = approach(along, 0.0f, braking * dt); // braking before reversing
    } else if (throttle_ > 0.0f) {
        const float target = throttle_ * top;
        // Above the target (a lower top speed, a push): slow down as hard as a brake would.
        along = approach(along, target, (along < target ? acceleration : braking) * dt);
    } else if (throttle_ < 0.0f) {
        const float target = throttle_ * back;
        along = approach(along, target, (along > target ? acceleration : braking) * dt);
    } else {
        along = approach(along, 0.0f, coasting * dt);
    }
    // Grip: the sideways part of the motion dies out (less of it with the handbrake on).
    sideways *= fm::exp(-(handbrake_ ? grip * 0.2f : grip) * dt);
    rb->setVelocity(forward * along + sideways + Vec3{0.0f, v.y, 0.0f});

    // Turning, like a car: none at a standstill, mirrored in reverse.
    const float pace = std::clamp(std::abs(along) / kFullSteerSpeed, 0.0f, 1.0f);
    const float yaw = glm::radians(turnRate) * steering_ * pace * (along < 0.0f ? -1.0f : 1.0f);
    rb->setAngularVelocity({0.0f, yaw, 0.0f});
}

} // namespace engine
