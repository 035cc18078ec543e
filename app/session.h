#pragma once
// A running game: the engine with the game's types, content, stored preferences and the
// platform stand-ins, driven one frame at a time. The headless runner, the bot and the tests
// all play through this.

#include "engine/core/engine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pondrage {

struct SessionOptions {
    std::filesystem::path contentDir = PONDRAGE_CONTENT_DIR;
    /// The preference file; empty means the user's data directory.
    std::optional<std::filesystem::path> prefsFile;
    /// Where analytics events are appended as JSON lines; empty means beside `prefsFile` when that
    /// is given, else the user's data directory.
    std::optional<std::filesystem::path> analyticsFile;
    bool offline = false;
    /// How the ad-mediation stand-in behaves: "ready" (fills, ready in half a second), "slow"
    /// (ready after 6 s), "no-fill" (every load fails) or "stuck" (never finishes starting).
    std::string adSdk = "ready";
    std::uint64_t seed = 1;
    bool headless = true;
    /// Real seconds per frame of the headless clock.
    float frameSeconds = 1.0f / 60.0f;
};

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Registers types and scenes and opens the store. On failure `error` holds every problem,
    /// one a line.
    bool init(std::string& error);
    /// Opens a scene directly (the gameplay scene for --level runs).
    bool open(const std::string& scene);
    /// Opens the first scene of the table, as the app does when it starts.
    bool openFirstScene();
    /// The stand-in behaviours `adSdk` may name.
    static bool isAdSdkMode(const std::string& mode);
    /// Runs one frame of the headless clock.
    void frame();

    engine::Engine& engine() { return *engine_; }
    const SessionOptions& options() const { return options_; }

private:
    void registerContent(std::vector<std::string>& errors);

    SessionOptions options_;
    std::unique_ptr<engine::Engine> engine_;
};

} // namespace pondrage
