#pragma once
// The vehicle-controller package: arcade driving of a RigidBody from throttle and steering.
//
// Input. In joystick mode the throttle is the settings' vertical axis and the steering the
// horizontal axis of the on-screen controls. In button mode (`controlMode` 1) the throttle is
// Gas minus Brake, and the steering comes from the on-screen wheel's axis when the settings'
// steering-wheel switch is on, else from the tilt axis when tilt is on, else from the Left and
// Right buttons. Handbrake and Boost are buttons in both modes.
//
// Units. `topSpeed` and `reverseSpeed` are arcade km/h: 30 is 30 / 3.6 = 8.3 m/s on the ground.
//
// Model (each fixed step, before physics): the speed along the body's flat forward axis moves
// toward throttle x top speed by `acceleration`, or down by `braking` when the throttle opposes
// the motion; sideways sliding is damped by `grip`; the body yaws at up to `turnRate` degrees a
// second, scaled down at walking pace and mirrored when reversing. The body's x and z rotations
// are frozen so it never tips over, and its friction is zero (grip is the controller's). A
// kinematic or missing body is left alone.

#include "engine/core/component.h"

#include <functional>
#include <string>

namespace engine {

class Engine;
class OnScreenControls;
class RigidBody;

/// Driving settings shared by every vehicle, kept across scene loads: plain settings, created
/// with the engine's services (engine/services.h).
class VehicleSettings {
public:
    /// Button mode steers with the on-screen wheel.
    bool useSteeringWheel = true;
    /// Button mode steers by tilting the device (when the wheel is off).
    bool useTilt = false;
    std::string verticalAxis = "Vertical";
    std::string horizontalAxis = "Horizontal";
    std::string wheelAxis = "SteeringWheel"; ///< -1 full left .. 1 full right
    std::string tiltAxis = "Tilt";           ///< -1 full left .. 1 full right
    /// Where the control mode comes from: the game links its own mode here, so every vehicle
    /// follows it as it changes. Without a source each controller's `controlMode` holds.
    std::function<int()> controlModeSource;
};

class VehicleController : public Component {
    ENGINE_COMPONENT(VehicleController)
public:
    static constexpr float kKmhPerMs = 3.6f;

    float topSpeed = 30.0f;     ///< arcade km/h
    float reverseSpeed = 12.0f; ///< arcade km/h
    float acceleration = 8.0f;  ///< m/s² at full throttle
    float braking = 16.0f;      ///< m/s² when the throttle opposes the motion
    float coasting = 2.0f;      ///< m/s² lost with no throttle
    float turnRate = 100.0f;    ///< degrees per second at full steering
    float grip = 25.0f;         ///< 1/s: how fast sideways sliding dies out
    float boostFactor = 1.5f;   ///< top speed multiplier while Boost is held
    /// 1: on-screen buttons (and wheel or tilt); anything else: joystick axes. Used when the
    /// settings have no control-mode source.
    int controlMode = 0;
    /// The mode in force now.
    int activeControlMode() const;

    std::string gasButton = "Gas";
    std::string brakeButton = "Brake";
    std::string leftButton = "Left";
    std::string rightButton = "Right";
    std::string handbrakeButton = "Handbrake";
    std::string boostButton = "Boost";

    /// The inputs of the last fixed step, each in [-1, 1].
    float throttle() const { return throttle_; }
    float steering() const { return steering_; }
    /// Speed along the body's forward axis, in m/s and in arcade km/h (negative reversing).
    float forwardSpeed() const;
    float speedKmh() const { return forwardSpeed() * kKmhPerMs; }
    /// The driven body: on this object or the nearest ancestor.
    RigidBody* body() const;

    void awake() override;
    void fixedUpdate() override;

    static void describe(TypeBuilder<VehicleController>& t);

private:
    void readInput();

    const VehicleSettings* settings_ = nullptr; ///< the engine's, from awake on
    OnScreenControls* controls_ = nullptr;
    float throttle_ = 0.0f;
    float steering_ = 0.0f;
    bool handbrake_ = false;
    bool boost_ = false;
};

} // namespace engine
