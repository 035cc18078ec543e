#pragma once
// The player's devices, from the engine's input to the game. The platform delivers its events to
// `Input` (engine/input/device_event.h); this takes each on:
//
//   - raw state into `Input` for what reads the devices themselves (the free camera): the arrow
//     keys as "UpArrow"..., the mouse's motion and wheel as the frame's axes "Mouse X",
//     "Mouse Y", "Mouse ScrollWheel", its primary button as "Mouse0";
//   - keys and pad inputs to the bindings, which ask the input contexts first
//     (engine/input/input_contexts.h);
//   - the mouse and fingers to the canvases' pointer, hit-tested against the canvases as this
//     frame laid them out (engine/ui/canvas_frame.h);
//   - the focus to the engine's pause, letting go of everything held;
//   - while a menu is on screen, the arrows, pads and confirm and back keys to the "menus" input
//     context (engine/controls/menu_navigation.h), which moves a focus ring over its buttons.
//
// Everything that reaches the game goes through one ControlsSink (the controls feed), so a
// player's run records and replays like the bot's; the raw state only moves the view and is not
// recorded.

#include "engine/controls/menu_navigation.h"
#include "engine/input/bindings.h"
#include "engine/input/device_event.h"
#include "engine/ui/pointer.h"

#include <functional>
#include <optional>

namespace engine {

class CanvasFrame;
class Engine;

class DeviceRouter {
public:
    /// Hears the engine's device events from now on. Without `devices` only the focus counts
    /// (the bot or a replay plays in the window; the player's devices do not).
    DeviceRouter(Engine& engine, CanvasFrame& canvases, ControlsSink& sink,
                 const BindingTable& bindings, bool devices);
    /// Lets go of everything held while the sink is still there.
    ~DeviceRouter();
    DeviceRouter(const DeviceRouter&) = delete;
    DeviceRouter& operator=(const DeviceRouter&) = delete;

    void handle(const DeviceEvent& event);
    /// Once a drawn frame, in real seconds: the on-screen controls' own step (the wheel springs
    /// back on real time, so a frozen game does not hold it turned).
    void update(float realSeconds);
    /// Something drawn over the canvases that takes a press first (a note tapped away): true when
    /// it took the press at `p` (picture pixels).
    void setPressCatcher(std::function<bool(const Vec2& p)> catcher) {
        catcher_ = std::move(catcher);
    }

    PointerRouter& pointer() { return pointer_; }
    /// The button the keyboard and pad focus ring stands on, to be drawn; null when no menu is
    /// on screen, the player's devices do not play, or the last thing the player used was a
    /// finger or the mouse rather than a key or a pad.
    const Object* focusRing();
    /// The menus context, with the player's devices only.
    const MenuNavigation* menus() const { return menus_ ? &*menus_ : nullptr; }
    /// Game controllers connected now.
    int padCount() const { return pads_; }

private:
    void focus(bool gained);
    /// Lets go of the raw keys and axes.
    void releaseRaw();

    Engine& engine_;
    CanvasFrame& canvases_;
    InputMapper mapper_;
    PointerRouter pointer_;
    std::optional<MenuNavigation> menus_;
    bool devices_;
    int listener_ = 0;
    int pads_ = 0;
    bool focused_ = true;
    std::function<bool(const Vec2&)> catcher_;
};

} // namespace engine
