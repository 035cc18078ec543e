#pragma once
// One event from the player's devices, as every platform gives it to the engine's input: the
// platform translates its own (SDL's, a browser's) into these, and the engine takes them from
// there to the raw keys and axes, the bindings and the canvases' pointer.

#include <string>

namespace engine {

struct DeviceEvent {
    enum class Kind {
        PointerDown, ///< a mouse's primary button or a finger went down at (x, y)
        PointerMove, ///< it moved to (x, y) (the mouse also when no button is down)
        PointerUp,   ///< it was lifted at (x, y)
        MouseMotion, ///< the mouse moved by (dx, dy) pixels, y down
        Wheel,       ///< the wheel turned by `value` notches, away from the player positive
        Button,      ///< a key or pad button (`input`: "key Up", "pad a") went down or up
        PadAxis,     ///< a pad axis (`input`: "pad leftx") moved to `value`, -1 to 1
        PadsChanged, ///< a pad came or went; `value` pads are connected now
        Focus,       ///< the app got (`down`) or lost the focus, or went to the background
    };
    Kind kind = Kind::Button;
    /// Pointer events: 0 is the mouse, fingers count from 1.
    int pointer = 0;
    /// Pointer events: the position in picture pixels (the canvases' screen).
    float x = 0.0f, y = 0.0f;
    /// MouseMotion: the motion in pixels.
    float dx = 0.0f, dy = 0.0f;
    std::string input;
    bool down = false;
    float value = 0.0f;
};

} // namespace engine
