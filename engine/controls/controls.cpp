/*
 * Gives game code named axes and buttons over Input, keeping only the button-to-axis bindings here
 * and applying them when an axis is read, so the value stored in Input never includes a pedal.
 */
#include "engine/controls/controls.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

void OnScreenControls::setAxis(std::string_view name, float value) {
    input_.setAxis(name, value);
}

float OnScreenControls::getAxis(std::string_view name) const {
    const float stick = input_.getAxis(name);
    float pedals = 0.0f;
    bool pressed = false;
    // Sums every held button bound to this axis, so opposite pedals of 1 and -1 cancel out. A
    // stick at 0.5 with a pedal of 1 held gives 1.5, clamped to 1.
    for (const AxisButton& b : axisButtons_)
        if (b.axis == name && input_.getKey(b.button)) {
            pedals += b.value;
            pressed = true;
        }
    // The stick's own value passes unchanged; only a held pedal adds to it.
    return pressed ? std::clamp(stick + pedals, -1.0f, 1.0f) : stick;
}

void OnScreenControls::bindButtonToAxis(std::string_view button, std::string_view axis,
                                        float value) {
    // The first binding of a pair wins, even when the new call brings another value.
    for (const AxisButton& b : axisButtons_)
        if (b.button == button && b.axis == axis) return;
    axisButtons_.push_back(AxisButton{std::string(button), std::string(axis), value});
}

void OnScreenControls::hold(std::string_view button) {
    input_.setKey(button, true);
}

void OnScreenControls::release(std::string_view button) {
    input_.setKey(button, false);
}

bool OnScreenControls::isHeld(std::string_view button) const {
    return input_.getKey(button);
}

bool OnScreenControls::pressedThisFrame(std::string_view button) const {
    return input_.getKeyDown(button);
}

bool OnScreenControls::releasedThisFrame(std::string_view button) const {
    return input_.getKeyUp(button);
}

} // namespace engine
