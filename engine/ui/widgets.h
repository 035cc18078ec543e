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
    /// Sets the text; a change is traced on the "ui" channel once the scene runs. The new text
    /// is copied into the storage the last text but one had: a line rewritten many times a
    /// second (a fire's strength) goes back and forth between two strings' storage.
    void setText(std::string_view text);

    void makeRoom() override;
    void onEnable() override;
    void onDisable() override;

    /// A font file name without ".ttf" from the fonts folders (see engine/ui/font.h).
    std::string font = "DejaVuSans-Bold";
    /// Letter height in canvas units; long texts shrink to fit their rectangle.
    float fontSize = 28.0f;
    Color color;
    /// "left", "center" or "right"; lines are centred vertically.
    std::string alignment = "center";
    /// False keeps this label's changes out of the trace: a figure that changes many times a
    /// second (a fire's strength), or one only a player reads (a result), would drown the lines
    /// that tell what the game did.
    bool traced = true;

    static void describe(TypeBuilder<Label>& t) {
        t.field("text", &Label::text_)
            .field("font", &Label::font)
            .field("fontSize", &Label::fontSize)
            .field("color", &Label::color)
            .field("alignment", &Label::alignment)
            .field("traced", &Label::traced);
    }

private:
    std::string text_;
    std::string spare_; ///< the text before, its storage kept for the next
};

class Image : public Component {
    ENGINE_COMPONENT(Image)
public:
    /// How much of the picture shows, 0 to 1 (see fillMethod).
    float fillAmount = 1.0f;
    /// The picture: built in are "rounded" (also "button"), "circle", "ring", "wheel", "arrow"
    /// (pointing up), "marker" (an arrow pointing down), "diamond" and "star"; any other name
    /// (the content's own pictures) draws as a plain rectangle.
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

/// Pictures over points of the world, drawn in the UI pass at the points' places on the screen
/// as the frame's camera sees them, so they show over buildings and never touch the 3D passes.
/// Code lists the points every frame (where to go next); the painter projects them. With
/// `edgeArrow`, when none of the points is on the screen an arrow at the screen's edge points
/// toward the first one.
class WorldMarkers : public Component {
    ENGINE_COMPONENT(WorldMarkers)
public:
    struct Mark {
        Vec3 position{0.0f}; ///< where the picture's tip goes: above what it marks
        Vec4 color{1.0f};
        /// The foot of what it marks: a picture turned over (see topClear) points up at it.
        Vec3 base{0.0f};
    };

    /// The picture of each mark (built in: "marker", "diamond"...), its size in canvas units.
    std::string sprite = "marker";
    float size = 44.0f;
    bool edgeArrow = true;
    std::string arrowSprite = "arrow";
    float arrowSize = 56.0f;
    /// How far inside the screen's edge the arrow sits, in canvas units.
    float edgeMargin = 56.0f;
    /// A band at the top of the screen kept clear (the HUD's top row), in canvas units: a mark
    /// whose picture would reach into it points up from below its base instead.
    float topClear = 0.0f;

    void clear() { marks_.clear(); }
    void add(const Vec3& position, const Vec4& color) {
        marks_.push_back({position, color, position});
    }
    void add(const Vec3& position, const Vec4& color, const Vec3& base) {
        marks_.push_back({position, color, base});
    }
    const std::vector<Mark>& marks() const { return marks_; }

    static void describe(TypeBuilder<WorldMarkers>& t) {
        t.field("sprite", &WorldMarkers::sprite)
            .field("size", &WorldMarkers::size)
            .field("edgeArrow", &WorldMarkers::edgeArrow)
            .field("arrowSprite", &WorldMarkers::arrowSprite)
            .field("arrowSize", &WorldMarkers::arrowSize)
            .field("edgeMargin", &WorldMarkers::edgeMargin)
            .field("topClear", &WorldMarkers::topClear);
    }

private:
    std::vector<Mark> marks_;
};

/// The events a button runs bindings for.
enum class ButtonEvent {
    Click,       ///< a press: down and up over the button ("bindings")
    PointerDown, ///< the finger goes down on it ("pointerDown")
    PointerUp,   ///< the finger that went down on it lifts, wherever it is ("pointerUp")
};

/// Writes "ui active PATH true|false" each time a loaded object is shown or hidden: the trace of
/// every screen, panel and control as it comes and goes.
class UiTrace : public ObjectObserver {
public:
    explicit UiTrace(Log& log) : log_(log) {}
    void activeSet(Object& object, bool active) override;

private:
    Log& log_;
};

/// A pressable widget. A tap runs its click bindings; a held control binds pointer down and up
/// too, so it can start an action on press and end it on release (the goose's run, attack and
/// howl controls).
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

    void makeRoom() override;
    void onEnable() override;
    void onDisable() override;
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
