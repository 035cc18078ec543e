#pragma once
// The on-screen controls as the game reads them: virtual axes and buttons by name, such as the
// joystick's "Vertical" and "Horizontal" and the driving buttons "Gas" and "Brake".
//
// The values live in the engine's Input (one source of truth): the bot, scripts and replays feed
// them through here or through Input; keyboard, mouse and touch will feed the same names.

#include "engine/core/subsystem.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class Input;

class OnScreenControls : public Subsystem {
public:
    explicit OnScreenControls(Input& input) : input_(input) {}

    // ---- Axes (unclamped; 0 when nothing set them) ----
    void setAxis(std::string_view name, float value);
    float getAxis(std::string_view name) const;
    float axis(std::string_view name) const { return getAxis(name); }

    // ---- Buttons ----
    /// While `button` is held, `value` is added to the axis (the sum clamped to [-1, 1]): on-screen
    /// pedals that also move the throttle axis. Binding the same pair again changes nothing.
    void bindButtonToAxis(std::string_view button, std::string_view axis, float value);

    void hold(std::string_view button);
    void release(std::string_view button);
    bool isHeld(std::string_view button) const;
    /// Went down / up in this frame.
    bool pressedThisFrame(std::string_view button) const;
    bool releasedThisFrame(std::string_view button) const;

private:
    struct AxisButton {
        std::string button;
        std::string axis;
        float value;
    };
    Input& input_;
    std::vector<AxisButton> axisButtons_;
};

/// The name the game's code uses for the package.
using Controls = OnScreenControls;

} // namespace engine
