#pragma once
// The game's window and its OpenGL 3.3 core context (SDL2). Also opens hidden, on SDL's
// offscreen driver, for screenshots on machines without a display. The windowed platform
// (window_platform.h) owns it and reads its events; the render system draws into it.

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowConfig {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    /// Not shown on screen (screenshots, tests).
    bool hidden = false;
    bool vsync = true;
    std::string title = "Pond Rage";
};

class Window {
public:
    enum class Failure { None, NoDisplay, NoOpenGL33 };
    /// Null with `error` set (and `failure` saying which) when no window or no OpenGL 3.3
    /// context can be had; the message names the driver's version when there is one.
    static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error,
                                        Failure& failure);
    /// True when a window can be shown here: a desktop session (DISPLAY or WAYLAND_DISPLAY) or
    /// a video driver picked with SDL_VIDEODRIVER.
    static bool displayAvailable();

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// SDL's id for the window, as its window events carry it.
    std::uint32_t id() const;
    /// The size of the picture in pixels (may differ from the window size on high-DPI screens).
    void drawableSize(int& width, int& height) const;
    void swap();
    /// The refresh rate of the display the window is on, in frames a second; 0 when the display
    /// does not say (offscreen and dummy drivers, some remote displays).
    int refreshRate() const;
    /// "llvmpipe (LLVM 15.0.6, 256 bits)" and the like.
    const std::string& rendererName() const { return renderer_; }
    /// Software rasterisers: Mesa's llvmpipe and softpipe.
    bool softwareRenderer() const;

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string renderer_;
    bool ownsVideo_ = false;
};

} // namespace engine
