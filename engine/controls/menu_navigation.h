#pragma once
// The "menus" input context: keyboard and gamepad in every menu and panel.
//
// While the canvases show a menu (a modal panel, or a screen with buttons and nothing to drive;
// engine/ui/focus.h) this context sits on top of the engine's input contexts and takes:
//
//   - the arrows, the d-pad and the left stick: one focus step each press (the stick once each
//     time it is pushed past half way); the ring is drawn only once a key or pad is used, so the
//     first step after a finger or the mouse shows it where it stands rather than moving it;
//   - Enter, Space and pad A: press the button the focus ring stands on (the panel's default
//     until the player moves the ring);
//   - Escape, pad B and pad Back: press the panel's back button, else the device's back key.
//
// Under a box that only fades the play (the objective box) the arrows, d-pad and stick are left
// to the bindings, so the goose still drives and only confirm and back go to the box. Without a
// menu on screen the context is off the stack and every key plays, the free camera's arrow claim
// included. Presses go through the controls sink by path, as a finger's would, so they record and
// replay and a button beneath a panel is never pressed.

#include "engine/input/input_contexts.h"
#include "engine/ui/focus.h"

#include <cstdint>

namespace engine {

class CanvasFrame;
class ControlsSink;
class Engine;
class Object;

class MenuNavigation {
public:
    MenuNavigation(Engine& engine, CanvasFrame& canvases, ControlsSink& sink);
    ~MenuNavigation();
    MenuNavigation(const MenuNavigation&) = delete;
    MenuNavigation& operator=(const MenuNavigation&) = delete;

    /// Puts the context on the stack, takes it off or changes what it claims, for what the
    /// canvases show now; before every device input and once a frame.
    void refresh();
    /// Whether the context is on the stack now, and whether it takes the arrows too.
    bool active() const { return id_ != InputContextId::None; }
    bool stepping() const { return stepping_; }
    /// The button the focus ring is drawn on; null when no menu is on screen, and until a key or
    /// pad has been used since the last press of a finger or the mouse.
    const Object* ring();
    /// What the player last used: keys and pads show the ring, a finger or the mouse hides it
    /// (a touch player never needs it, and it would sit on a button they did not choose).
    void keysUsed() { keyed_ = true; }
    void pointerUsed() { keyed_ = false; }

    static constexpr const char* kName = "menus";

private:
    void heard(const std::string& input, float value);
    /// The stick: one step each time an axis is pushed past half way.
    void stick(const std::string& input, float value);

    Engine& engine_;
    InputContexts& contexts_;
    CanvasFrame& canvases_;
    ControlsSink& sink_;
    UiFocus focus_;
    InputContextId id_ = InputContextId::None;
    bool stepping_ = false;
    bool keyed_ = false;
    std::uint64_t scenes_ = 0;
    float stickX_ = 0.0f;
    float stickY_ = 0.0f;
};

} // namespace engine
