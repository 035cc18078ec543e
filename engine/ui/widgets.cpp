/*
 * Carries the widgets' changes to ShownWidgets and the log, and runs what buttons are bound to.
 * Going live or ceasing to be live adds a widget to the index or removes it. setText and bind
 * update the index only for a live widget, since onEnable later registers the text and bindings it
 * then has. Without a ShownWidgets service the index steps are skipped and the rest still runs.
 */
#include "engine/ui/widgets.h"

#include "engine/core/engine.h"
#include "engine/ui/shown.h"

#include <algorithm>

namespace engine {

void Label::makeRoom() {
    // Both strings the text goes back and forth between have room for a line of a panel (a
    // progress line, a count, an objective box's text) before play rewrites it.
    constexpr std::size_t kRoom = 96;
    text_.reserve(std::max(text_.size(), kRoom));
    spare_.reserve(std::max(text_.size(), kRoom));
}

void Label::setText(std::string_view next) {
    if (next == text_) return;
    // The swap makes the new text current and leaves the old one in spare_, so both strings keep
    // their storage. Going from "3" to "2", text_ ends as "2" and spare_ as "3", and retexted
    // drops the entry for "3" and adds one for "2".
    spare_.assign(next);
    text_.swap(spare_);
    const std::string& text = spare_; // the old one, for the index
    if (isLive())
        if (ShownWidgets* shown = engine().service<ShownWidgets>()) shown->retexted(*this, text);
    if (traced && object().scene().loaded())
        engine().log().writeJoined("ui", [&](std::string& line) {
            line += "text ";
            object().appendPath(line);
            line += " \"";
            line += text_;
            line += '"';
        });
}

void Label::onEnable() {
    if (ShownWidgets* shown = engine().service<ShownWidgets>()) shown->shown(*this);
}

void Label::onDisable() {
    if (ShownWidgets* shown = engine().service<ShownWidgets>()) shown->hidden(*this);
}

void UiTrace::activeSet(Object& object, bool active) {
    log_.writeJoined("ui", [&](std::string& line) {
        line += "active ";
        object.appendPath(line);
        line += active ? " true" : " false";
    });
}

std::string Button::bind(Component& target, std::string op, Value arg, ButtonEvent event) {
    std::string problem = bindingProblem(target, op, arg);
    if (!problem.empty()) return problem;
    Bindings& list = event == ButtonEvent::Click         ? click_
                     : event == ButtonEvent::PointerDown ? pointerDown_
                                                         : pointerUp_;
    list.push_back(Binding{Ref<Component>(&target), std::move(op), std::move(arg)});
    // PointerUp bindings stay out of the index, in step with kShownEvents in shown.cpp. The name
    // is read from the list because op has been moved from.
    if (isLive() && event != ButtonEvent::PointerUp)
        if (ShownWidgets* shown = engine().service<ShownWidgets>())
            shown->bound(*this, list.back().op);
    return {};
}

void Button::makeRoom() {
    if (ShownWidgets* shown = engine().service<ShownWidgets>()) shown->roomFor(*this);
}

void Button::onEnable() {
    if (ShownWidgets* shown = engine().service<ShownWidgets>()) shown->shown(*this);
}

void Button::onDisable() {
    if (ShownWidgets* shown = engine().service<ShownWidgets>()) shown->hidden(*this);
}

const Bindings& Button::bindings(ButtonEvent event) const {
    switch (event) {
    case ButtonEvent::PointerDown:
        return pointerDown_;
    case ButtonEvent::PointerUp:
        return pointerUp_;
    case ButtonEvent::Click:
        break;
    }
    return click_;
}

bool Button::press() {
    // What a press runs may read what the scene's components set up when they started.
    engine().startPending();
    // Tested after the pending starts, so a change they make to interactable counts.
    if (!pressable()) return false;
    runBindings(click_);
    return true;
}

bool Button::pointerDown() {
    engine().startPending();
    if (!pressable()) return false;
    held_ = true;
    runBindings(pointerDown_);
    return true;
}

bool Button::pointerUp() {
    engine().startPending();
    if (!held_) return false;
    // Cleared before the bindings run, so a pointerUp called from one of them returns false
    // instead of running them again.
    held_ = false;
    runBindings(pointerUp_);
    return true;
}

} // namespace engine
