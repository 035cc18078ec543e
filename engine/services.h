#pragma once
// The services of a run, made in one place, once, before the first scene, by createServices.
// Every kind of run (headless, window, screenshot, frames, tests) makes its services here, from
// ServiceOptions, so a test's engine holds the same services in the same order as the game's:
//
//   0. platform             the device: the headless one the engine starts with, or the one the
//                           options bring (a run with a window: engine/render/window_platform.h)
//   1. preference store     the stored keys (engine/prefs/prefs.h); opened by the app
//   2. animation system     the IK pass: the frame's poses are set before anything reads them
//   3. on-screen controls   the virtual axes and buttons, over the engine's Input
//      shown widgets        the buttons and labels on show (engine/ui/shown.h)
//   4. vehicle settings     the driving package's shared flags (plain settings)
//   5. the SDK stand-ins    ads, ad quality, attribution, analytics, when the options ask for
//                           them; they deliver their callbacks at frame begin
//   6. physics world        steps in each fixed step, after the components' fixed updates
//   7. render system        in a run that draws: the scene into the window after the frame; the
//                           app opens it over its window once the content's models are known
//   8. audio system         a sound device (a window's player) or the capture of the mix
//
// Subsystems hear of each frame in this order (engine/core/engine.h has the frame order).
//
// One way to reach a service: `engine.service<T>()`, the service of exactly that type, found
// without a scan, or null when this run has none. Services 1 to 4 and 6 are in every run, so code
// may rely on them; the SDK stand-ins, the render and the audio system are in some runs only, and
// their users check. Nothing creates a service on first use.

#include "engine/platform/platform.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class Engine;

/// How the ad and analytics stand-ins behave in this run.
struct SdkOptions {
    /// The ad mediation: "ready" (fills, ready in half a second), "slow" (ready after 6 s),
    /// "no-fill" (every load fails) or "stuck" (never finishes starting).
    std::string adMode = "ready";
    /// Where analytics events are appended as JSON lines; none keeps them in memory only.
    std::optional<std::filesystem::path> analyticsFile;
    /// Bytes the analytics file may hold before its events move aside (0: no limit).
    std::uint64_t analyticsFileLimit = 0;

    /// The modes `adMode` may name.
    static bool isAdMode(const std::string& mode);
};

enum class AudioOutput { None, Device, Capture };

struct ServiceOptions {
    /// Replaces the engine's headless platform when set (the app's window, opened already).
    std::unique_ptr<Platform> platform;
    /// A render system, for a run that draws (in a window, shown or hidden).
    bool render = false;
    /// The SDK stand-ins, configured; none leaves them out (most tests).
    std::optional<SdkOptions> sdks;
    AudioOutput audio = AudioOutput::None;
};

void createServices(Engine& engine, ServiceOptions options = {});

} // namespace engine
