#pragma once
// Platform services the game asks of the device: opening links, reachability, app lifetime,
// screen settings; and, for the app's loop, the device's window and events.
//
// `Platform` is the interface the engine and the app hold. `HeadlessPlatform` is the one for
// tests, CI and the bot (no window, no events); the windowed one (SDL2, WindowPlatform in
// engine/render/window_platform.h, beside the window it owns) implements the same three calls:
// pumpEvents, windowSize, present. This folder stays free of SDL.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Input;
class Log;

struct WindowSize {
    int width = 1280;
    int height = 720;
    bool operator==(const WindowSize&) const = default;
};

enum class ScreenOrientation {
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    AutoRotation
};

class Platform {
public:
    explicit Platform(Log& log);
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // ---- The device (what a windowed platform provides) ----
    /// Takes the device's pending events and delivers each to `input` as a DeviceEvent (keys,
    /// pads, pointer, focus), in the order they came. False when the user closed the window or
    /// the system asks the app to quit.
    virtual bool pumpEvents(Input& input) = 0;
    /// Whether the player's gamepads are to be opened (a player plays in the window); they are
    /// only heard while wanted. Nothing without pads.
    virtual void setGamepadsWanted(bool /*wanted*/) {}
    /// The drawable size in pixels.
    virtual WindowSize windowSize() const = 0;
    /// Shows what was drawn for this frame (a buffer swap); nothing without a window.
    virtual void present() {}

    /// Opens an http or https address in the user's browser. Anything else (another scheme, spaces,
    /// control characters) is refused with an error line, where the address is shown escaped so it
    /// cannot break the log. Every accepted address is traced as "url open ADDRESS", headless or
    /// not; in headless runs nothing is launched. The opener gets the address as its one argument,
    /// without a shell, and is reaped off the main thread.
    bool openUrl(std::string_view url);
    /// True when `url` is an address openUrl accepts: http or https, a host name, printable
    /// ASCII only (no spaces or control characters), at most kMaxUrlLength bytes.
    static bool isSafeUrl(std::string_view url) { return urlProblem(url).empty(); }
    /// Why openUrl refuses `url`; empty when it is accepted.
    static std::string urlProblem(std::string_view url);
    static constexpr std::size_t kMaxUrlLength = 4096;
    /// The program that opens addresses (searched on PATH); it gets the address as its one
    /// argument. "xdg-open" unless a test or a port sets another.
    void setOpener(std::string program) { opener_ = std::move(program); }
    const std::string& opener() const { return opener_; }
    void setHeadless(bool headless) { headless_ = headless; }
    bool headless() const { return headless_; }
    /// Addresses opened so far (for tests and the bot).
    const std::vector<std::string>& openedUrls() const { return opened_; }

    bool internetReachable() const { return reachable_; }
    void setInternetReachable(bool reachable) { reachable_ = reachable; }

    void setOrientation(ScreenOrientation o) { orientation_ = o; }
    ScreenOrientation orientation() const { return orientation_; }
    /// Seconds until the screen sleeps; negative means never.
    void setSleepTimeout(int seconds) { sleepTimeout_ = seconds; }
    int sleepTimeout() const { return sleepTimeout_; }

protected:
    Log& log() { return log_; }

private:
    Log& log_;
    std::string opener_ = "xdg-open";
    bool headless_ = true;
    bool reachable_ = true;
    ScreenOrientation orientation_ = ScreenOrientation::AutoRotation;
    int sleepTimeout_ = -2;
    std::vector<std::string> opened_;
};

/// No window and no events: tests, CI and the bot. Its size is the one screenshots and layout
/// assume when nothing else says.
class HeadlessPlatform final : public Platform {
public:
    explicit HeadlessPlatform(Log& log) : Platform(log) { setHeadless(true); }
    bool pumpEvents(Input&) override { return true; }
    WindowSize windowSize() const override { return size_; }
    void setWindowSize(WindowSize size) { size_ = size; }

private:
    WindowSize size_;
};

} // namespace engine
