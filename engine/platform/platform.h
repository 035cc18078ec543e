#pragma once
// Platform services the game asks of the device: opening links, reachability, app lifetime,
// screen settings.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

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

private:
    Log& log_;
    std::string opener_ = "xdg-open";
    bool headless_ = true;
    bool reachable_ = true;
    ScreenOrientation orientation_ = ScreenOrientation::AutoRotation;
    int sleepTimeout_ = -2;
    std::vector<std::string> opened_;
};

} // namespace engine
