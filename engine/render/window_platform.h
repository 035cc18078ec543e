#pragma once
// The platform of a run with a window (SDL2): it owns the game's window, takes SDL's pending
// events once a frame and hands each to the listeners that play in the window (the canvases'
// pointer, the keys and pads, the pause on losing focus), and shows each drawn frame. Headless
// runs have the engine's HeadlessPlatform instead (engine/platform/platform.h).

#include "engine/platform/platform.h"
#include "engine/render/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

union SDL_Event;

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

    /// Takes every pending event and hands each to the listeners, in the order they came.
    /// False once the window was closed or the system asked the game to quit (and from then
    /// on). The events reach the game through the listeners, not through `input`.
    bool pumpEvents(Input& input) override;
    /// The window's drawable size in pixels (more than its size in window units on high-DPI
    /// screens); it follows the window when the player resizes it.
    WindowSize windowSize() const override;
    /// Swaps the window's buffers: the frame the renderer drew shows.
    void present() override;

    Window& window() { return *window_; }

    int addEventListener(EventListener listener);
    void removeEventListener(int id);
    /// Hands one event to every listener (pumpEvents does this; tests feed their own). A
    /// listener may add or remove listeners; this event still goes to the list as it was.
    void dispatchEvent(const SDL_Event& event);

private:
    WindowPlatform(Log& log, std::unique_ptr<Window> window);

    std::unique_ptr<Window> window_;
    std::vector<std::pair<int, EventListener>> listeners_;
    int nextId_ = 1;
    bool closed_ = false;
};

} // namespace engine
