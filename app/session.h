#pragma once
// A running game: the engine with the game's types, content, stored preferences and the
// platform stand-ins, driven one frame at a time. The headless runner, the bot and the tests
// all play through this.

#include "engine/core/engine.h"
#include "engine/render/window.h"
#include "engine/services.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class AudioSystem;
namespace content {
struct CheckedContent;
}
class FrameOutput;
class PrefsLock;
class RenderSystem;
class WindowPlatform;
} // namespace engine

namespace pondrage {

struct SessionOptions {
    std::filesystem::path contentDir = PONDRAGE_CONTENT_DIR;
    /// The preference file; empty means the user's data directory.
    std::optional<std::filesystem::path> prefsFile;
    /// Where analytics events are appended as JSON lines; empty means beside `prefsFile` when that
    /// is given, else the user's data directory.
    std::optional<std::filesystem::path> analyticsFile;
    /// Bytes the analytics file may hold before its events move aside (0: no limit).
    std::uint64_t analyticsFileLimit = 0;
    bool offline = false;
    /// How the ad-mediation stand-in behaves: "ready" (fills, ready in half a second), "slow"
    /// (ready after 6 s), "no-fill" (every load fails) or "stuck" (never finishes starting).
    std::string adSdk = "ready";
    std::uint64_t seed = 1;
    bool headless = true;
    /// Real seconds per frame of the headless clock.
    float frameSeconds = 1.0f / 60.0f;
    /// Open a window and draw every frame, on the real clock.
    bool window = false;
    /// In a window, frames take the real time they took; off, the window runs on the headless
    /// clock too (replays, which must reproduce their run).
    bool realClock = true;
    engine::WindowConfig windowConfig;
    /// Frames a second a window on the real clock draws at most, for drivers that do not honour
    /// vsync (they would draw as fast as the machine goes and keep every core busy): unset, the
    /// display's refresh rate (60 where it is not known); 0, no cap (benchmarks).
    std::optional<int> maxFps;
    /// Take one picture after this many frames (on the fixed clock, in a hidden window), write
    /// it to `screenshotFile` and end the run.
    std::optional<std::uint64_t> screenshotFrame;
    std::filesystem::path screenshotFile;
    /// Write a numbered picture (frame_000120.png) into this folder after every `framesEvery`-th
    /// frame, drawn off screen at the window's size; the run goes on (in a hidden window unless
    /// `window`). Runs asking for it play on the fixed clock.
    std::optional<std::filesystem::path> framesDir;
    std::uint64_t framesEvery = 1;
    /// Mix the game's sound into memory on the run's clock (1/60 s of samples a frame on the
    /// fixed clock), headless too, instead of playing it on a device.
    bool captureAudio = false;
};

/// Why init failed, so the app can tell a missing display (run headless) from a broken one.
enum class InitFailure { None, Content, NoDisplay, NoOpenGL33, PrefsInUse };

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Registers types and scenes and opens the store. On failure `error` holds every problem,
    /// one a line.
    bool init(std::string& error);
    InitFailure initFailure() const { return initFailure_; }
    /// Opens a scene directly (the gameplay scene for --level runs).
    bool open(const std::string& scene);
    /// Opens the first scene of the table, as the app does when it starts.
    bool openFirstScene();
    /// The stand-in behaviours `adSdk` may name.
    static bool isAdSdkMode(const std::string& mode);
    /// The services a run with these options has (engine/services.h), but its window: a test's
    /// engine made from them holds what the session holds. `prefsFile` is the run's store.
    static engine::ServiceOptions serviceOptions(const SessionOptions& options,
                                                 const std::filesystem::path& prefsFile);
    /// Runs one frame: the platform's events (a window's), the engine's tick (on the headless
    /// clock, or the real one in a window), then the frame's outputs: the picture and the sound,
    /// shown by the platform, or the screenshot when its frame has come. Input is fed between
    /// frames.
    void frame();
    /// False once the game quit, the window was closed or the screenshot taken.
    bool running() const { return running_ && !engine_->quitRequested(); }
    /// Set once a screenshot run wrote its picture; its error otherwise.
    bool screenshotWritten() const { return screenshotWritten_; }
    const std::string& screenshotError() const { return screenshotError_; }
    /// Pictures written into `framesDir` so far, and the first one that could not be (then no
    /// more are tried).
    std::uint64_t framesWritten() const { return framesWritten_; }
    const std::string& framesError() const { return framesError_; }

    engine::Engine& engine() { return *engine_; }
    /// The engine's platform when the run has a window (shown, or hidden for a screenshot);
    /// null in headless runs.
    engine::WindowPlatform* windowPlatform() const { return windowPlatform_; }
    const SessionOptions& options() const { return options_; }
    /// The run's sound: a device in a window, the capture when asked for; null otherwise.
    engine::AudioSystem* audio() const { return audio_; }

private:
    void registerContent(engine::content::CheckedContent& checked, std::vector<std::string>& errors,
                         bool checkNow);

    void takeScreenshot();
    void writeFrame();
    /// Waits out what is left of the frame's share of a second under the frame cap.
    void pace();
    /// The cap in frames a second (0: none).
    int frameCap() const;

    SessionOptions options_;
    /// Held for as long as the engine that saves into the file lives (so declared before it).
    std::unique_ptr<engine::PrefsLock> prefsLock_;
    std::unique_ptr<engine::Engine> engine_;
    engine::RenderSystem* render_ = nullptr;
    engine::AudioSystem* audio_ = nullptr;
    engine::WindowPlatform* windowPlatform_ = nullptr;
    /// What each frame is handed to after the tick, in order; none in headless runs.
    std::vector<engine::FrameOutput*> outputs_;
    InitFailure initFailure_ = InitFailure::None;
    bool running_ = true;
    bool screenshotWritten_ = false;
    std::string screenshotError_;
    std::uint64_t framesWritten_ = 0;
    std::string framesError_;
    std::chrono::steady_clock::time_point lastFrame_{};
    std::chrono::steady_clock::time_point nextFrame_{}; ///< when the cap lets the next one start
};

} // namespace pondrage
