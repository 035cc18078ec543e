#pragma once
// UI widgets as components: text labels, images with a fill amount, buttons bound to named
// operations. The headless trace shows label texts as they change ("ui text PATH "TEXT"") and,
// through UiTrace, objects shown and hidden ("ui active PATH true").
// Where they sit is the canvas layout's business (engine/ui/layout.h); how they look is the
// painter's (engine/ui/painter.h).

#include "engine/core/component.h"
#include "engine/core/engine.h"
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

    /// A font file name without ".ttf" from the fonts folders (see engine/ui/font.h).
    std::string font = "DejaVuSans-Bold";
    /// Letter height in canvas units; long texts shrink to fit their rectangle.
    float fontSize = 28.0f;
    Color color;
    /// "left", "center" or "right"; lines are centred vertically.
    std::string alignment = "center";

    static void describe(TypeBuilder<Label>& t) {
        t.field("text", &Label::text_)
            .field("font", &Label::font)
            .field("fontSize", &Label::fontSize)
            .field("color", &Label::color)
            .field("alignment", &Label::alignment);
    }

private:
    std::string text_;
};

class Image : public Component {
    ENGINE_COMPONENT(Image)
public:
    /// How much of the picture shows, 0 to 1 (see fillMethod).
    float fillAmount = 1.0f;
    /// The picture: built in are "rounded" (also "button"), "circle", "ring" and "wheel"; any
    /// other name (the content's own pictures) draws as a plain rectangle.
    std::string sprite;
    Color color;
    /// "" shows all of it; "radial" shows a sector growing clockwise from the top with
    /// fillAmount; "horizontal" the left part.
    std::string fillMethod;
    /// Catches the pointer, so a panel keeps clicks from what lies beneath it.
    bool raycastTarget = true;

    static void describe(TypeBuilder<Image>& t) {
        t.field("fillAmount", &Image::fillAmount)
            .field("sprite", &Image::sprite)
            .field("color", &Image::color)
            .field("fillMethod", &Image::fillMethod)
            .field("raycastTarget", &Image::raycastTarget);
    }
};

/// The events a button runs bindings for.
enum class ButtonEvent {
    Click,       ///< a press: down and up over the button ("bindings")
    PointerDown, ///< the finger goes down on it ("pointerDown")
    PointerUp,   ///< the finger that went down on it lifts, wherever it is ("pointerUp")
};

/// A pressable widget. A tap runs its click bindings; a held control binds pointer down and up
/// too, so it can start an action on press and end it on release (the goose's run, attack and
/// howl controls).
/// Writes "ui active PATH true|false" each time a loaded object is shown or hidden: the trace of
/// every screen, panel and control as it comes and goes.
class UiTrace : public ObjectObserver {
public:
    explicit UiTrace(Log& log) : log_(log) {}
    void activeSet(Object& object, bool active) override;

private:
    Log& log_;
};

class Button : public Component {
    ENGINE_COMPONENT(Button)
public:
    bool interactable = true;

    /// Adds a binding after checking the operation exists and takes this argument kind; on a
    /// mismatch returns the problem and adds nothing.
    std::string bind(Component& target, std::string op, Value arg = {},
                     ButtonEvent event = ButtonEvent::Click);
    const Bindings& bindings(ButtonEvent event = ButtonEvent::Click) const;
    /// Anything bound to pointer down or up.
    bool holdable() const { return !pointerDown_.empty() || !pointerUp_.empty(); }

    /// A press: runs every click binding in order. Returns false when the button cannot be
    /// pressed (not live or not interactable).
    bool press();
    /// The finger goes down: runs the pointer-down bindings. False, and nothing runs, when the
    /// button cannot be pressed.
    bool pointerDown();
    /// The finger lifts: runs the pointer-up bindings of a button that is held, even when it was
    /// hidden or made not interactable meanwhile, so a held action always ends. False when it
    /// was not held.
    bool pointerUp();
    bool held() const { return held_; }

    void onDestroy() override { held_ = false; }

    static void describe(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable)
            .field("bindings", &Button::click_)
            .field("pointerDown", &Button::pointerDown_)
            .field("pointerUp", &Button::pointerUp_);
    }

private:
    bool pressable() const { return isLive() && interactable; }
    Bindings click_;
    Bindings pointerDown_;
    Bindings pointerUp_;
    bool held_ = false;
};

} // namespace engine
