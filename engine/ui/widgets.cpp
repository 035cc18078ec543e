#include "engine/ui/widgets.h"

#include "engine/core/engine.h"

namespace engine {

void Label::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    if (object().scene().loaded())
        engine().log().write("ui", "text " + object().path() + " \"" + text_ + "\"");
}

std::string Button::bind(Component& target, std::string method, Value arg) {
    const OpInfo* op = target.type().findOp(method);
    if (!op) return target.type().name + " has no operation \"" + method + "\"";
    if (op->arg != argKindOf(arg))
        return target.type().name + "." + method + " takes " + std::string(argKindName(op->arg)) +
               ", not " + std::string(argKindName(argKindOf(arg)));
    bindings_.push_back(ButtonBinding{&target, std::move(method), std::move(arg)});
    return {};
}

bool Button::press() {
    if (!isLive() || !interactable) return false;
    // Copy: a binding may unload the scene or rebind.
    const std::vector<ButtonBinding> bindings = bindings_;
    for (const ButtonBinding& b : bindings)
        b.target->call(b.method, b.arg);
    return true;
}

} // namespace engine
