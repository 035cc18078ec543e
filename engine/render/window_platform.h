#pragma once
// The platform of a run with a window (SDL2): it owns the game's window, takes SDL's pending
// events once a frame and delivers each to the engine's input as a device event (mouse and
// touch in picture pixels, keys and pads by their binding names, the focus), opens the gamepads
// while a player plays, and shows each drawn frame. Headless runs have the engine's
// HeadlessPlatform instead (engine/platform/platform.h).

#include "engine/platform/platform.h"
#include "engine/render/window.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

union SDL_Event;
struct _SDL_GameController;

namespace engine {

/// The devices' own spelling of an input a bindings file names ("key up" is "key Up", "pad A" is
/// "pad a"), or nothing when no key or pad input has that name: SDL's key names (or any one
/// character, a key of the player's layout) and its game controller button and axis names.
std::optional<std::string> deviceInputName(std::string_view input);

class WindowPlatform final : public Platform {
public:
    using EventListener = std::function<void(const SDL_Event&)>;

    /// Opens the window. Null with `error` set (one line) and `failure` saying why when no
    /// window or no OpenGL 3.3 context can be had.
    static std::unique_ptr<WindowPlatform> open(Log& log, const WindowConfig& config,
                                                std::string& error, Window::Failure& failure);

    /// Takes every pending event and delivers each to `input` (and the raw event to the
    /// listeners), in the order they came. False once the window was closed or the system asked
    /// the game to quit (and from then on).
    bool pumpEvents(Input& input) override;
    ~WindowPlatform() override;
    /// The window's drawable size in pixels (more than its size in window units on high-DPI
    /// screens); it follows the window when the player resizes it.
    WindowSize windowSize() const override;
    /// Swaps the window's buffers: the frame the renderer drew shows.
    void present() override;
    void setGamepadsWanted(bool wanted) override;
    /// Game controllers open now.
    std::size_t padCount() const { return pads_.size(); }

    Window& window() { return *window_; }

    /// The raw SDL events, for what needs SDL's own (the game's input comes through `Input`).
    int addEventListener(EventListener listener);
    void removeEventListener(int id);
    /// Hands one event to every listener and, translated, to `input` when given (pumpEvents does
    /// this; tests feed their own). A listener may add or remove listeners; this event still goes
    /// to the list as it was.
    void dispatchEvent(const SDL_Event& event, Input* input = nullptr);

private:
    WindowPlatform(Log& log, std::unique_ptr<Window> window);
    /// The device event an SDL event is, delivered to `input` (none for most).
    void translate(const SDL_Event& event, Input& input);
    /// A position in window units as picture pixels.
    void toPixels(std::uint32_t windowId, float& x, float& y) const;

    std::unique_ptr<Window> window_;
    std::vector<std::pair<int, EventListener>> listeners_;
    int nextId_ = 1;
    bool closed_ = false;
    bool gamepads_ = false;
    std::map<std::int32_t, _SDL_GameController*> pads_;
};

} // namespace engine
