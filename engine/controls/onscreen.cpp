#include "engine/controls/onscreen.h"

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---- OnScreenButton ----

void OnScreenButton::pointerDown(const PointerEvent&, ControlsSink& sink) {
    if (held_) return;
    held_ = true;
    sink.hold(button);
}

void OnScreenButton::pointerUp(const PointerEvent&, ControlsSink& sink) {
    cancel(sink);
}

void OnScreenButton::cancel(ControlsSink& sink) {
    if (!held_) return;
    held_ = false;
    sink.release(button);
}

WidgetLook OnScreenButton::look() const {
    // A pedal held by a key is drawn down as if a thumb held it.
    WidgetLook look;
    look.pressed = held_ || engine().input().getKey(button);
    return look;
}

// ---- SteeringWheel ----

namespace {

/// The pointer's angle round the rectangle's centre in degrees: 0 straight up, clockwise positive
/// (screen y runs down).
float angleAround(const PointerEvent& e) {
    const Vec2 d = e.position - e.rect.center();
    return glm::degrees(fm::atan2(d.x, -d.y));
}

float wrapAngle(float a) {
    while (a > 180.0f)
        a -= 360.0f;
    while (a < -180.0f)
        a += 360.0f;
    return a;
}

} // namespace

void SteeringWheel::send(ControlsSink& sink) {
    const float v = value();
    if (v == sent_) return;
    sent_ = v;
    sink.setAxis(axis, v);
}

void SteeringWheel::pointerDown(const PointerEvent& e, ControlsSink&) {
    held_ = true;
    grabAngle_ = angleAround(e);
}

void SteeringWheel::pointerMove(const PointerEvent& e, ControlsSink& sink) {
    if (!held_) return;
    // Turning by the change of angle, not to the pointer's angle: grabbing the rim anywhere
    // does not jerk the wheel, and a drag past the bottom does not flip it to the other side.
    const float now = angleAround(e);
    const Vec2 d = e.position - e.rect.center();
    // Near the hub the angle jumps about; hold the wheel still there.
    if (glm::length(d) < 0.1f * std::min(e.rect.size.x, e.rect.size.y)) return;
    angle_ = std::clamp(angle_ + wrapAngle(now - grabAngle_), -maximumAngle, maximumAngle);
    grabAngle_ = now;
    send(sink);
}

void SteeringWheel::pointerUp(const PointerEvent&, ControlsSink&) {
    held_ = false;
}

void SteeringWheel::cancel(ControlsSink& sink) {
    // Hidden or focus lost: straight at once, so the goose does not keep turning.
    held_ = false;
    angle_ = 0.0f;
    send(sink);
}

WidgetLook SteeringWheel::look() const {
    // Untouched, the wheel turns with the steering a key or a pad gives.
    const float shown =
        held_ || angle_ != 0.0f
            ? angle_
            : std::clamp(engine().input().getAxis(axis), -1.0f, 1.0f) * maximumAngle;
    WidgetLook look;
    look.angleDegrees = shown;
    return look;
}

void SteeringWheel::tick(float realSeconds, ControlsSink& sink) {
    if (held_ || angle_ == 0.0f) return;
    const float step = returnSpeed * realSeconds;
    angle_ = std::abs(angle_) <= step ? 0.0f : angle_ - std::copysign(step, angle_);
    send(sink);
}

// ---- Joystick ----

void Joystick::send(ControlsSink& sink, const Vec2& knob) {
    if (knob.x != knob_.x) sink.setAxis(horizontalAxis, knob.x);
    if (knob.y != knob_.y) sink.setAxis(verticalAxis, knob.y);
    knob_ = knob;
}

void Joystick::follow(const PointerEvent& e, ControlsSink& sink) {
    const Vec2 half = e.rect.size * 0.5f;
    if (half.x <= 0.0f || half.y <= 0.0f) return;
    Vec2 d = (e.position - e.rect.center()) / half;
    d.y = -d.y;
    // Each axis stops at the pad's edge on its own, so a corner gives full throttle and full
    // steering together, as two keys or a gamepad's stick would.
    d = glm::clamp(d, Vec2(-1.0f), Vec2(1.0f));
    if (std::abs(d.x) < deadZone) d.x = 0.0f;
    if (std::abs(d.y) < deadZone) d.y = 0.0f;
    send(sink, d);
}

WidgetLook Joystick::look() const {
    WidgetLook look;
    look.knob = knob_;
    look.knobHeld = held_;
    return look;
}

void Joystick::pointerDown(const PointerEvent& e, ControlsSink& sink) {
    held_ = true;
    follow(e, sink);
}

void Joystick::pointerMove(const PointerEvent& e, ControlsSink& sink) {
    if (held_) follow(e, sink);
}

void Joystick::pointerUp(const PointerEvent&, ControlsSink& sink) {
    cancel(sink);
}

void Joystick::cancel(ControlsSink& sink) {
    held_ = false;
    send(sink, Vec2(0.0f));
}

} // namespace engine
