#include "engine/controls/controls.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"

namespace engine {

OnScreenControls& OnScreenControls::of(Engine& engine) {
    if (auto* c = engine.subsystem<OnScreenControls>()) return *c;
    return engine.addSubsystem(std::make_unique<OnScreenControls>(engine.input()));
}

void OnScreenControls::setAxis(std::string_view name, float value) {
    input_.setAxis(name, value);
}

float OnScreenControls::getAxis(std::string_view name) const {
    return input_.getAxis(name);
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
