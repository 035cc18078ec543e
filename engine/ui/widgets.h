#pragma once
// UI widgets as components: text labels, images with a fill amount, buttons bound to named
// operations. The headless trace shows label texts as they change ("ui text PATH "TEXT"").

#include "engine/core/component.h"
#include "engine/core/value.h"

#include <string>
#include <vector>

namespace engine {

class Label : public Component {
    ENGINE_COMPONENT(Label)
public:
    const std::string& text() const { return text_; }
    /// Sets the text; a change is traced on the "ui" channel once the scene runs.
    void setText(std::string text);

    static void describe(TypeBuilder<Label>& t) { t.field("text", &Label::text_); }

private:
    std::string text_;
};

class Image : public Component {
    ENGINE_COMPONENT(Image)
public:
    float fillAmount = 1.0f;
    std::string sprite;
    Color color;

    static void describe(TypeBuilder<Image>& t) {
        t.field("fillAmount", &Image::fillAmount)
            .field("sprite", &Image::sprite)
            .field("color", &Image::color);
    }
};

/// One press target: a named operation of a component, with its argument typed in.
struct ButtonBinding {
    Component* target = nullptr;
    std::string method;
    Value arg;
};

class Button : public Component {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;

    /// Adds a binding after checking the operation exists and takes this argument kind; on a
    /// mismatch returns the problem and adds nothing.
    std::string bind(Component& target, std::string method, Value arg = {});
    const std::vector<ButtonBinding>& bindings() const { return bindings_; }

    /// A press: runs every binding in order. Returns false when the button cannot be pressed
    /// (not live or not interactable).
    bool press();

    static void describe(TypeBuilder<Button>& t) { t.field("interactable", &Button::interactable); }

private:
    std::vector<ButtonBinding> bindings_;
};

} // namespace engine
