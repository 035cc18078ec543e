#pragma once
// Playing in the window: the engine's canvases drawn over the 3D picture, the player's devices
// routed by the engine (engine/controls/device_router.h) to the bindings and the canvases, and
// the app's own note when progress could not be saved. Every input that reaches the game goes
// through the controls feed, as the bot's do, so a player's run records and replays.

#include "app/save_notice.h"
#include "engine/controls/device_router.h"
#include "engine/render/canvas_overlay.h"
#include "engine/ui/canvas_frame.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace engine {
class BindingTable;
class ControlsFeed;
class Engine;
class Overlay;
class RenderSystem;
class WindowPlatform;
} // namespace engine

namespace pondrage {

class WindowPlay {
public:
    /// Draws the canvases each frame and hears the window's focus; with `devices` the player's
    /// mouse, touch, keyboard and gamepads play too (not while the bot or a replay does).
    WindowPlay(engine::Engine& engine, engine::RenderSystem& render,
               engine::WindowPlatform& platform, engine::ControlsFeed& feed,
               const engine::BindingTable& bindings, bool devices);
    ~WindowPlay();
    WindowPlay(const WindowPlay&) = delete;
    WindowPlay& operator=(const WindowPlay&) = delete;

    void draw(engine::Overlay& overlay);

    engine::PointerRouter& router() { return devices_.pointer(); }
    engine::DeviceRouter& devices() { return devices_; }
    engine::CanvasFrame& canvases() { return canvases_; }
    /// Game controllers open now.
    std::size_t padCount() const;
    /// The note shown over the game when progress could not be saved ("" when none shows).
    std::string notice() const { return notice_.text(); }

private:
    engine::RenderSystem& render_;
    engine::WindowPlatform& platform_;
    engine::CanvasFrame canvases_;
    SaveNotice notice_;
    engine::DeviceRouter devices_;
    engine::CanvasOverlay overlay_;
    int drawer_ = 0;
    std::chrono::steady_clock::time_point last_{};
};

} // namespace pondrage
