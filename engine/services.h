#pragma once
// The engine's services beyond its core, created once per run by the app's Session (and by the
// tests' engine, the same way), before the first scene, in this order:
//
//   0. platform             the device: the headless one the engine starts with, or the one the
//                           app gives (a run with a window gives engine/render/window_platform.h's)
//   1. on-screen controls   the virtual axes and buttons, over the engine's Input
//      shown widgets        the buttons and labels on show (engine/ui/shown.h)
//   2. vehicle settings     the driving package's shared flags (plain settings)
//   3. the SDK stand-ins    ads, ad quality, attribution, analytics: the app adds them here,
//                           configured as its options say; they deliver callbacks at frame begin
//   4. physics world        steps in each fixed step, after the components' fixed updates
//
// Subsystems hear of each frame in this order (engine/core/engine.h has the frame order).
// Nothing creates a service on first use: a part of the engine that finds one missing says so.

#include "engine/platform/platform.h"

#include <functional>
#include <memory>

namespace engine {

class Engine;

struct ServiceOptions {
    /// Replaces the engine's headless platform when set (the app's window, opened already).
    std::unique_ptr<Platform> platform;
    /// Adds the SDK stand-ins at their place in the order (the app's, with its settings; tests
    /// that need them make their own).
    std::function<void(Engine&)> addSdks;
};

void createServices(Engine& engine, ServiceOptions options = {});

} // namespace engine
