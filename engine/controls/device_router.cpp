#include "engine/controls/device_router.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas_frame.h"
#include "engine/ui/modal.h"
#include "engine/ui/widgets.h"

#include <cmath>
#include <string_view>

namespace engine {

namespace {

// Mouse axes in the units cameras are tuned for: a tenth per pixel moved, a tenth per notch of
// the wheel.
constexpr float kMouseAxisPerPixel = 0.1f;
constexpr float kWheelAxisPerNotch = 0.1f;
constexpr const char* kPrimaryButton = "Mouse0";

/// The raw key an arrow key is read as ("UpArrow" for "key Up"); null for the others.
const char* arrowKey(std::string_view input) {
    if (input == "key Up") return "UpArrow";
    if (input == "key Down") return "DownArrow";
    if (input == "key Left") return "LeftArrow";
    if (input == "key Right") return "RightArrow";
    return nullptr;
}

} // namespace

DeviceRouter::DeviceRouter(Engine& engine, CanvasFrame& canvases, ControlsSink& sink,
                           const BindingTable& bindings, bool devices)
    : engine_(engine), canvases_(canvases), mapper_(bindings, sink), pointer_(sink),
      devices_(devices) {
    // The one panel at a time rule holds for keys and pads as for the pointer.
    mapper_.setPressable([this](const std::string& path) { return canPress(engine_, path); });
    mapper_.setContexts(&engine_.input().contexts());
    listener_ = engine_.input().addDeviceListener([this](const DeviceEvent& e) { handle(e); });
    if (devices_) {
        engine_.platform().setGamepadsWanted(true);
        menus_.emplace(engine_, canvases_, sink);
    }
}

DeviceRouter::~DeviceRouter() {
    engine_.input().removeDeviceListener(listener_);
    pointer_.cancelAll(canvases_.nodes());
    mapper_.releaseAll();
    releaseRaw();
    if (devices_) engine_.platform().setGamepadsWanted(false);
}

void DeviceRouter::focus(bool gained) {
    if (gained == focused_) return;
    focused_ = gained;
    if (!gained) {
        // Whatever was held is let go: keys and fingers lifted while away never arrive.
        pointer_.cancelAll(canvases_.nodes());
        mapper_.releaseAll();
        releaseRaw();
    }
    engine_.setPaused(!gained);
}

void DeviceRouter::releaseRaw() {
    Input& in = engine_.input();
    for (const char* key : {kPrimaryButton, "UpArrow", "DownArrow", "LeftArrow", "RightArrow"})
        in.setKey(key, false);
    for (const char* axis : {"Mouse X", "Mouse Y", "Mouse ScrollWheel"})
        in.setAxis(axis, 0.0f);
}

void DeviceRouter::update(float realSeconds) {
    pointer_.update(realSeconds, canvases_.nodes());
    if (menus_) menus_->refresh();
}

const Object* DeviceRouter::focusRing() {
    return menus_ ? menus_->ring() : nullptr;
}

void DeviceRouter::handle(const DeviceEvent& e) {
    using Kind = DeviceEvent::Kind;
    if (e.kind == Kind::Focus) {
        focus(e.down);
        return;
    }
    if (!devices_) return;
    Input& in = engine_.input();
    const Vec2 p{e.x, e.y};
    switch (e.kind) {
    case Kind::PointerDown:
        // The mouse's primary button is also held for what looks around with the mouse.
        if (e.pointer == 0) in.setKey(kPrimaryButton, true);
        if (menus_) menus_->pointerUsed();
        if (catcher_ && catcher_(p)) return;
        pointer_.down(e.pointer, p, canvases_.nodes());
        return;
    case Kind::PointerMove:
        pointer_.move(e.pointer, p, canvases_.nodes());
        return;
    case Kind::PointerUp:
        if (e.pointer == 0) in.setKey(kPrimaryButton, false);
        pointer_.up(e.pointer, p, canvases_.nodes());
        return;
    case Kind::MouseMotion:
        // Motion counts for the frame it came in; screen y grows downwards, the axis upwards.
        in.addFrameAxis("Mouse X", e.dx * kMouseAxisPerPixel);
        in.addFrameAxis("Mouse Y", -e.dy * kMouseAxisPerPixel);
        return;
    case Kind::Wheel:
        in.addFrameAxis("Mouse ScrollWheel", e.value * kWheelAxisPerNotch);
        return;
    case Kind::Button:
        if (const char* arrow = arrowKey(e.input)) in.setKey(arrow, e.down);
        // The menus context follows what is on screen as the input comes.
        if (menus_) menus_->refresh();
        mapper_.button(e.input, e.down);
        // After the press reached the menus, so a first arrow shows the ring where it stands.
        if (menus_ && e.down) menus_->keysUsed();
        return;
    case Kind::PadAxis:
        if (menus_) menus_->refresh();
        mapper_.axis(e.input, e.value);
        // A resting stick's drift is not the player reaching for the pad.
        if (menus_ && std::abs(e.value) >= 0.5f) menus_->keysUsed();
        return;
    case Kind::PadsChanged: {
        const int now = static_cast<int>(e.value);
        // The last one unplugged with its stick pushed: the goose stops rather than running on.
        if (now == 0 && pads_ > 0) mapper_.releaseAll("pad ");
        pads_ = now;
        return;
    }
    case Kind::Focus:
        return;
    }
}

} // namespace engine
