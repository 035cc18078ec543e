#pragma once
// Playing in the window: the canvases drawn over the 3D picture, mouse and touch on their
// buttons and on-screen controls, keyboard and gamepads through the bindings, and the app's
// pause when the window loses focus. Every input goes through the controls feed, as the bot's
// do, so a player's run records and replays; but the mouse's motion, wheel and primary button and
// the arrow keys also reach the engine's input as they are ("Mouse X", "Mouse Y", "Mouse
// ScrollWheel", "Mouse0", "UpArrow"...) for the free camera, and those are not recorded: they
// only move the view.

#include "app/controls_feed.h"
#include "engine/input/bindings.h"
#include "engine/ui/painter.h"
#include "engine/ui/pointer.h"

#include <SDL.h>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Engine;
class RenderSystem;
class Overlay;
class WindowPlatform;
} // namespace engine

namespace pondrage {

class WindowPlay {
public:
    /// Draws the canvases each frame and hears the window's events from `platform`; with
    /// `devices` the player's mouse, touch, keyboard and gamepads play too (not while the bot or
    /// a replay does).
    WindowPlay(engine::Engine& engine, engine::RenderSystem& render,
               engine::WindowPlatform& platform, ControlsFeed& feed,
               const engine::BindingTable& bindings, bool devices);
    ~WindowPlay();
    WindowPlay(const WindowPlay&) = delete;
    WindowPlay& operator=(const WindowPlay&) = delete;

    void handle(const SDL_Event& event);
    void draw(engine::Overlay& overlay);

    engine::PointerRouter& router() { return router_; }
    /// Game controllers open now.
    std::size_t padCount() const { return pads_.size(); }
    /// The note shown over the game when progress could not be saved ("" when none shows).
    /// It comes once a run, at the first failed save, and goes after a while or on a tap.
    std::string notice() const;

private:
    std::vector<engine::UiNode> nodes() const;
    /// A window position (in window units) as a picture pixel.
    engine::Vec2 toPixels(Uint32 windowId, float x, float y) const;
    void focus(bool gained);
    /// Lets go of the keys and axes the devices feed the engine's input directly.
    void releaseDevices();
    /// Whether the gameplay scene's free camera is the one looking now.
    bool freeCameraOn() const;
    /// Shows the note the first time a save has failed; counts down the note on screen.
    void updateNotice(float realSeconds);
    /// Hides the note when the press at `p` (picture pixels) falls on it; whether it did.
    bool tapNotice(const engine::Vec2& p);
    engine::Object* noticeObject() const;

    engine::Engine& engine_;
    engine::RenderSystem& render_;
    engine::WindowPlatform& platform_;
    engine::InputMapper mapper_;
    engine::PointerRouter router_;
    engine::UiPainter painter_;
    bool devices_;
    int listener_ = 0;
    int drawer_ = 0;
    engine::Vec2 screen_{1280.0f, 720.0f};
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    /// Our overlay textures by painter texture, with the version uploaded.
    std::map<engine::UiTextureId, std::pair<std::uint32_t, std::uint64_t>> uploaded_;
    std::chrono::steady_clock::time_point last_{};
    bool focused_ = true;
    /// The player was told saves fail: never again this run.
    bool toldSaveFailure_ = false;
    float noticeLeft_ = 0.0f;
};

} // namespace pondrage
