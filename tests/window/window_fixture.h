#pragma once
// The game in a real SDL window (SDL's offscreen video driver, so no display is needed), played
// by synthetic mouse, touch, key and gamepad events pushed into SDL's queue: the path a
// player's input takes.

#include "app/session.h"
#include "app/window_play.h"
#include "engine/base/log.h"
#include "engine/controls/controls_feed.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/ui/layout.h"
#include "game/state/game_constants.h"
#include "tests/support/temp_dir.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace window_test {

/// Opens the app's first scene, as a player starting the game, instead of a level.
inline constexpr int kFirstScene = 0;

class WindowGame {
public:
    /// `fixedClock`: frames of exactly 1/60 s, as headless runs and replays have.
    explicit WindowGame(int level = 1, bool fixedClock = false, std::uint64_t seed = 1,
                        int width = 640, int height = 360) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The offscreen window never has the focus; pads still report to it.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        pondrage::SessionOptions o;
        o.prefsFile = dir_.path() / "prefs.json";
        o.offline = true;
        o.window = true;
        o.realClock = !fixedClock;
        o.seed = seed;
        // Small, so the software renderer keeps up; the canvases scale to it.
        o.windowConfig.width = width;
        o.windowConfig.height = height;
        session_ = std::make_unique<pondrage::Session>(o);
        sink_ = std::make_unique<engine::MemorySink>(session_->engine().log());
        std::string error;
        ok_ = session_->init(error);
        if (!ok_) {
            error_ = error;
            return;
        }
        if (level == kFirstScene) {
            // A player who has finished level 3: free mode is open from the mode screen.
            session_->engine().service<engine::Prefs>()->setInt("freeModeStatus", 1);
            session_->engine().service<engine::Prefs>()->setInt("unlockedLevels", 4);
            EXPECT_TRUE(session_->openFirstScene());
        } else {
            game::GameConstants::activeLevel = level;
            EXPECT_TRUE(session_->open("GamePlay"));
        }
        feed_ = std::make_unique<engine::ControlsFeed>(session_->engine());
        feed_->setRecording(true);
        std::vector<std::string> problems;
        bindings_.readFile(std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt", problems);
        EXPECT_TRUE(problems.empty());
        play_.emplace(session_->engine(), *render(), *session_->windowPlatform(), *feed_, bindings_,
                      true);
        windowId_ = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    }
    ~WindowGame() { play_.reset(); }

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    engine::Engine& engine() { return session_->engine(); }
    engine::RenderSystem* render() { return engine().service<engine::RenderSystem>(); }
    engine::ControlsFeed& feed() { return *feed_; }
    pondrage::WindowPlay& play() { return *play_; }
    engine::MemorySink& trace() { return *sink_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session_->frame();
    }
    /// One frame of the window's loop without drawing the 3D picture: the window's events are
    /// read and handed out, the engine ticks on the headless clock, the canvases are laid out
    /// and painted. For long runs, where the software renderer's picture would take minutes.
    void frameWithoutPicture() {
        engine().platform().pumpEvents(engine().input());
        engine().tick(1.0f / 60.0f);
        int w = 0, h = 0;
        render()->window()->drawableSize(w, h);
        render()->runOverlayDrawers(w, h);
    }
    /// Runs frames until `steps` physics steps have passed. The window runs on the real clock,
    /// so a fast machine can draw several frames per step: checks of what the physics moved wait
    /// for steps, not frames.
    void fixedSteps(int steps) {
        const engine::Time& t = engine().time();
        const double until = t.fixedTime + (steps - 0.5) * t.fixedDeltaTime;
        for (int i = 0; i < 100000 && t.fixedTime < until; ++i)
            session_->frame();
    }
    /// Runs frames until `done` holds or `limit` frames passed; whether it held.
    template <class Fn>
    bool until(Fn done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            session_->frame();
        }
        return done();
    }

    engine::Rect rectOf(const std::string& path) {
        int w = 0, h = 0;
        render()->window()->drawableSize(w, h);
        if (!shows(path)) ADD_FAILURE() << path << " is not shown";
        for (const auto& n : engine::layoutCanvases(engine::canvasRoots(engine()),
                                                    {static_cast<float>(w), static_cast<float>(h)}))
            if (n.object->path() == path) return n.rect;
        return {};
    }
    bool shows(const std::string& path) {
        int w = 0, h = 0;
        render()->window()->drawableSize(w, h);
        for (const auto& n : engine::layoutCanvases(engine::canvasRoots(engine()),
                                                    {static_cast<float>(w), static_cast<float>(h)}))
            if (n.object->path() == path) return true;
        return false;
    }
    pondrage::Session& session() { return *session_; }

    static void push(SDL_Event e) { SDL_PushEvent(&e); }
    void mouse(Uint32 type, engine::Vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = windowId_;
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(p.x);
        e.button.y = static_cast<int>(p.y);
        push(e);
    }
    /// A click on the centre of a widget, down and up within one frame.
    void click(const std::string& path) {
        const engine::Vec2 p = rectOf(path).center();
        mouse(SDL_MOUSEBUTTONDOWN, p);
        mouse(SDL_MOUSEBUTTONUP, p);
    }
    void finger(Uint32 type, SDL_FingerID id, engine::Vec2 p) {
        int w = 0, h = 0;
        render()->window()->drawableSize(w, h);
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / static_cast<float>(w);
        e.tfinger.touchId = 1;
        e.tfinger.y = p.y / static_cast<float>(h);
        push(e);
    }
    void key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId_;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        push(e);
    }
    void focus(bool gained) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId_;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        push(e);
    }

    /// The recorded inputs as "kind name" lines.
    std::vector<std::string> inputs() const {
        std::vector<std::string> out;
        for (const auto& i : feed_->recorded()) {
            const char* kinds[] = {"axis", "hold", "release", "press", "down", "up", "back"};
            out.push_back(std::string(kinds[static_cast<int>(i.kind)]) +
                          (i.name.empty() ? "" : " " + i.name));
        }
        return out;
    }
    bool recorded(const std::string& line) const {
        const auto all = inputs();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

private:
    test_support::TempDir dir_{"pondrage-window"};
    std::unique_ptr<pondrage::Session> session_;
    std::unique_ptr<engine::MemorySink> sink_;
    std::unique_ptr<engine::ControlsFeed> feed_;
    engine::BindingTable bindings_;
    std::optional<pondrage::WindowPlay> play_;
    Uint32 windowId_ = 0;
    bool ok_ = false;
    std::string error_;
};

} // namespace window_test
