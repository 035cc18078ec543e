#pragma once
// The on-screen controls a thumb or a mouse works: pedals and action buttons that are held, the
// steering wheel that turns with a drag and springs back, and the joystick. Each feeds the
// on-screen controls package by axis and button names, through the same ControlsSink the bot and
// play scripts use.

#include "engine/ui/pointer.h"

#include <string>

namespace engine {

/// A control that lets go on its own when it is hidden or destroyed while held, so a pedal never
/// stays down under a closed panel.
class OnScreenControl : public PointerWidget {
public:
    bool held() const { return held_; }
    void onDisable() override {
        if (ControlsSink* s = keptSink(); s && held_) cancel(*s);
    }

protected:
    bool held_ = false;
};

/// A held button: "Gas", "Brake", "Left", "Right" and the like.
class OnScreenButton : public OnScreenControl {
    ENGINE_COMPONENT(OnScreenButton)
public:
    std::string button;

    void pointerDown(const PointerEvent& e, ControlsSink& sink) override;
    void pointerMove(const PointerEvent&, ControlsSink&) override {}
    void pointerUp(const PointerEvent& e, ControlsSink& sink) override;
    void cancel(ControlsSink& sink) override;
    WidgetLook look() const override;

    static void describe(TypeBuilder<OnScreenButton>& t) {
        t.required("button", &OnScreenButton::button);
    }
};

/// The steering wheel: dragging round its centre turns it, up to `maximumAngle` each way; let go,
/// it turns back to straight at `returnSpeed`. The axis is the angle over the maximum, -1 full
/// left to 1 full right.
class SteeringWheel : public OnScreenControl {
    ENGINE_COMPONENT(SteeringWheel)
public:
    std::string axis = "SteeringWheel";
    float maximumAngle = 180.0f; ///< degrees each way
    float returnSpeed = 400.0f;  ///< degrees a second, back to straight when let go

    /// Degrees, clockwise positive.
    float angle() const { return angle_; }
    float value() const { return maximumAngle > 0.0f ? angle_ / maximumAngle : 0.0f; }

    void pointerDown(const PointerEvent& e, ControlsSink& sink) override;
    void pointerMove(const PointerEvent& e, ControlsSink& sink) override;
    void pointerUp(const PointerEvent& e, ControlsSink& sink) override;
    void tick(float realSeconds, ControlsSink& sink) override;
    void cancel(ControlsSink& sink) override;
    WidgetLook look() const override;

    static void describe(TypeBuilder<SteeringWheel>& t) {
        t.field("axis", &SteeringWheel::axis)
            .field("maximumAngle", &SteeringWheel::maximumAngle)
            .field("returnSpeed", &SteeringWheel::returnSpeed);
    }

private:
    void send(ControlsSink& sink);
    float angle_ = 0.0f;
    float grabAngle_ = 0.0f; ///< the pointer's angle round the centre at the last event
    float sent_ = 0.0f;
};

/// The joystick: the knob follows the pointer within the pad; up is +1 vertical, right +1
/// horizontal, each axis stopping at the pad's edge; let go, it is centred.
class Joystick : public OnScreenControl {
    ENGINE_COMPONENT(Joystick)
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    /// An axis nearer the centre than this fraction of the pad counts as none.
    float deadZone = 0.1f;

    /// The knob's offset from the centre, each in [-1, 1], y up.
    const Vec2& knob() const { return knob_; }

    void pointerDown(const PointerEvent& e, ControlsSink& sink) override;
    void pointerMove(const PointerEvent& e, ControlsSink& sink) override;
    void pointerUp(const PointerEvent& e, ControlsSink& sink) override;
    void cancel(ControlsSink& sink) override;
    WidgetLook look() const override;

    static void describe(TypeBuilder<Joystick>& t) {
        t.field("horizontalAxis", &Joystick::horizontalAxis)
            .field("verticalAxis", &Joystick::verticalAxis)
            .field("deadZone", &Joystick::deadZone);
    }

private:
    void follow(const PointerEvent& e, ControlsSink& sink);
    void send(ControlsSink& sink, const Vec2& knob);
    Vec2 knob_{0.0f};
};

} // namespace engine
