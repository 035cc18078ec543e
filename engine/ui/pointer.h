#pragma once
// Mouse and touch on the canvas: hit testing and the pointer's life from down to up.
//
// The topmost shown widget under the pointer that takes pointer input gets it: a button is
// pressed when the pointer goes up over the button it went down on (pressed look while held),
// an on-screen control (wheel, joystick, pedal) follows the pointer until it is lifted. Images
// catch the pointer too, so a panel keeps clicks from the HUD beneath it. What the pointer does
// leaves as inputs to a ControlsSink, the one path every device takes.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/input/controls_sink.h"
#include "engine/ui/layout.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct PointerEvent {
    int pointer = 0;
    Vec2 position{0.0f}; ///< screen pixels
    Rect rect;           ///< the widget's rectangle, screen pixels
    float scale = 1.0f;  ///< pixels per canvas unit
};

/// How a pointer widget wants to be drawn this frame. The painter draws this and never asks
/// what kind of control it is, so a new control needs no change to the drawing.
struct WidgetLook {
    bool pressed = false;      ///< drawn darker, as a button held down
    float angleDegrees = 0.0f; ///< its picture turned clockwise about its centre
    /// A knob over the picture: its offset from the centre, each in [-1, 1], y up.
    std::optional<Vec2> knob;
    bool knobHeld = false; ///< the knob drawn brighter while a pointer holds it
};

/// A widget that follows a pointer from down to up (the on-screen controls).
class PointerWidget : public Component {
public:
    /// What it shows now, from any device: a pedal held by a key looks held too.
    virtual WidgetLook look() const { return {}; }
    virtual void pointerDown(const PointerEvent& e, ControlsSink& sink) = 0;
    virtual void pointerMove(const PointerEvent& e, ControlsSink& sink) = 0;
    virtual void pointerUp(const PointerEvent& e, ControlsSink& sink) = 0;
    /// Every frame, in real seconds, shown or not (the wheel springs back).
    virtual void tick(float /*realSeconds*/, ControlsSink& /*sink*/) {}
    /// Lets go without a pointer (focus lost, the widget hidden): as if lifted.
    virtual void cancel(ControlsSink& sink) = 0;

    /// The router hands its sink over as it goes down; it lapses when the router goes, so a
    /// widget destroyed after it never reaches a sink that is gone.
    void keepSink(std::weak_ptr<ControlsSink*> sink) { kept_ = std::move(sink); }

protected:
    ControlsSink* keptSink() const {
        auto s = kept_.lock();
        return s ? *s : nullptr;
    }

private:
    std::weak_ptr<ControlsSink*> kept_;
};

/// What takes a pointer at one point: the node and its object's button or widget. A hit on a
/// panel that takes nothing is a hit with neither (it blocks what lies beneath).
struct PointerHit {
    const UiNode* node = nullptr;
    class Button* button = nullptr;
    PointerWidget* widget = nullptr;
};

/// The topmost pointer target at `p` among `nodes` (in draw order); node null when none.
PointerHit hitTest(const std::vector<UiNode>& nodes, const Vec2& p);

class PointerRouter {
public:
    explicit PointerRouter(ControlsSink& sink)
        : sink_(sink), kept_(std::make_shared<ControlsSink*>(&sink)) {}

    void down(int pointer, const Vec2& p, const std::vector<UiNode>& nodes);
    void move(int pointer, const Vec2& p, const std::vector<UiNode>& nodes);
    void up(int pointer, const Vec2& p, const std::vector<UiNode>& nodes);
    /// Runs the widgets' per-frame step and lets go of widgets that were hidden while held.
    void update(float realSeconds, const std::vector<UiNode>& nodes);
    /// Lets go of everything held (the window lost focus).
    void cancelAll(const std::vector<UiNode>& nodes);

    /// A button held down by a pointer that is still over it (drawn pressed).
    bool isPressed(const Object& o) const;
    bool anyHeld() const { return !captures_.empty(); }

private:
    struct Capture {
        int pointer = 0;
        std::string path; ///< the object, found again each event (scenes come and go)
        bool isWidget = false;
        bool over = true;
        bool holding = false; ///< a held control: went down, will go up
    };
    const UiNode* nodeAt(const std::string& path, const std::vector<UiNode>& nodes) const;
    Capture* find(int pointer);

    ControlsSink& sink_;
    std::shared_ptr<ControlsSink*> kept_;
    std::vector<Capture> captures_;
};

} // namespace engine
