#include "engine/controls/menu_navigation.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/input/controls_sink.h"
#include "engine/ui/canvas_frame.h"

#include <cmath>
#include <string_view>

namespace engine {

namespace {

struct Step {
    const char* input;
    Vec2 direction; ///< screen axes, y down
};

constexpr Step kSteps[] = {
    {"key Up", {0, -1}},   {"key Down", {0, 1}},   {"key Left", {-1, 0}},   {"key Right", {1, 0}},
    {"pad dpup", {0, -1}}, {"pad dpdown", {0, 1}}, {"pad dpleft", {-1, 0}}, {"pad dpright", {1, 0}},
};
constexpr const char* kStick[] = {"pad leftx", "pad lefty"};
constexpr const char* kConfirm[] = {"key Return", "key Keypad Enter", "key Space", "pad a"};
constexpr const char* kBack[] = {"key Escape", "pad b", "pad back"};

/// How far the stick goes before it counts as a step.
constexpr float kStickStep = 0.5f;

template <class List>
bool among(const List& list, std::string_view input) {
    for (const auto& name : list)
        if (input == name) return true;
    return false;
}

} // namespace

MenuNavigation::MenuNavigation(Engine& engine, CanvasFrame& canvases, ControlsSink& sink)
    : engine_(engine), contexts_(engine.input().contexts()), canvases_(canvases), sink_(sink),
      scenes_(engine.sceneSwitches()) {}

MenuNavigation::~MenuNavigation() {
    contexts_.remove(id_);
}

void MenuNavigation::refresh() {
    if (engine_.sceneSwitches() != scenes_) {
        scenes_ = engine_.sceneSwitches();
        focus_.clear();
    }
    const std::vector<UiNode>& nodes = canvases_.nodes();
    focus_.follow(nodes);
    const bool menu = UiFocus::menuOnScreen(nodes);
    const bool stepping = menu && UiFocus::stepsFocus(nodes);
    if (menu == active() && stepping == stepping_) return;
    contexts_.remove(id_);
    id_ = InputContextId::None;
    stepping_ = stepping;
    stickX_ = stickY_ = 0.0f;
    if (!menu) return;
    InputContext c;
    c.name = kName;
    for (const char* input : kConfirm)
        c.claims.emplace_back(input);
    for (const char* input : kBack)
        c.claims.emplace_back(input);
    if (stepping) {
        for (const Step& s : kSteps)
            c.claims.emplace_back(s.input);
        for (const char* input : kStick)
            c.claims.emplace_back(input);
    }
    c.onInput = [this](const std::string& input, float value) { heard(input, value); };
    // Pushed now, so it stands over whatever came before it (the free camera's arrows).
    id_ = contexts_.push(std::move(c));
}

const Object* MenuNavigation::ring() {
    return active() && keyed_ ? focus_.shown(canvases_.nodes()) : nullptr;
}

void MenuNavigation::heard(const std::string& input, float value) {
    if (among(kStick, input)) {
        stick(input, value);
        return;
    }
    // Letting go goes on to the bindings; only a press does something here.
    if (value <= 0.0f) return;
    const std::vector<UiNode>& nodes = canvases_.nodes();
    for (const Step& s : kSteps)
        if (input == s.input) {
            // The first step after a finger or the mouse only shows where the focus stands: a
            // player cannot aim a step at a ring they have not seen.
            if (keyed_)
                focus_.move(s.direction, nodes);
            else
                keyed_ = true;
            return;
        }
    if (among(kConfirm, input)) {
        const std::string target = focus_.confirm(nodes);
        if (!target.empty()) sink_.press(target);
        return;
    }
    if (among(kBack, input)) {
        const std::string target = focus_.back(nodes);
        // Without a back button of its own, back is the device's back key, as in play.
        if (target.empty())
            sink_.back();
        else
            sink_.press(target);
    }
}

void MenuNavigation::stick(const std::string& input, float value) {
    const bool across = input == kStick[0];
    float& was = across ? stickX_ : stickY_;
    const bool pushed = std::abs(value) >= kStickStep;
    const bool wasPushed = std::abs(was) >= kStickStep;
    // A push past half way, or straight over to the other side between two readings.
    if (pushed && (!wasPushed || (value > 0.0f) != (was > 0.0f))) {
        // The pad's y grows downwards, as the screen's does.
        const float sign = value > 0.0f ? 1.0f : -1.0f;
        if (keyed_)
            focus_.move(across ? Vec2(sign, 0.0f) : Vec2(0.0f, sign), canvases_.nodes());
        else
            keyed_ = true; // as a first arrow: shown, not moved
    }
    was = value;
}

} // namespace engine
