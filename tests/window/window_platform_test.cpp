// The windowed platform on SDL's offscreen driver: a closed window or a quit request ends the
// pump, every event still reaches the listeners, and the size it reports is the window's
// drawable size as the window is resized.

#include "engine/base/log.h"
#include "engine/input/input.h"
#include "engine/render/window_platform.h"
#include "tests/window/window_fixture.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds hand-made SDL events to a platform that owns a real offscreen window and checks what comes
// out. The fixture opens that window and registers one listener, which notes the type of each
// event it hears in `seen`. Tests either push events onto SDL's queue and pump, or hand them
// straight to `dispatchEvent`. The run test at the end uses a whole game instead of the fixture.
// SDL's queue is shared by the whole process, so each opening starts by emptying it.
class WindowPlatformTest : public ::testing::Test {
protected:
    void SetUp() override { openWindow(); }

    void openWindow() {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // Destroys the old window before the new one opens; the assignment below alone would have
        // both alive for a moment.
        platform.reset();
        seen.clear();
        engine::WindowConfig config;
        config.width = 320;
        config.height = 200;
        config.hidden = true;
        std::string error;
        engine::Window::Failure failure{};
        platform = engine::WindowPlatform::open(log, config, error, failure);
        ASSERT_TRUE(platform) << error;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // what opening the window queued
        // Added after the flush and the clearing of `seen`, so `seen` can be compared exactly with
        // what a test pushes.
        platform->addEventListener([this](const SDL_Event& e) { seen.push_back(e.type); });
    }

    SDL_Event windowEvent(SDL_WindowEventID what, Uint32 windowId) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(what);
        e.window.windowID = windowId;
        return e;
    }
    SDL_Event ofType(Uint32 type) const {
        SDL_Event e{};
        e.type = type;
        return e;
    }

    // Declared before `platform`, which is opened with it, and so destroyed after it.
    engine::Log log;
    engine::Input input;
    std::unique_ptr<engine::WindowPlatform> platform;
    std::vector<Uint32> seen;
};

TEST_F(WindowPlatformTest, AClosedWindowOrAQuitEndsThePumpAndEveryEventStillGoesOut) {
    // An event: its type, and for window events which one and whether it is for our window.
    struct Pushed {
        Uint32 type;
        SDL_WindowEventID what = SDL_WINDOWEVENT_NONE;
        // False sends the event with an id other than our window's.
        bool ours = true;
    };
    struct Case {
        const char* what;
        std::vector<Pushed> events;
        // What both pumps must return: true while the window stays open.
        bool open;
    };
    // The key release after the close and after the quit shows that the pump goes on emptying the
    // queue once it knows the answer is false.
    const std::vector<Case> cases = {
        {"nothing pending", {}, true},
        {"a key and the focus",
         {{SDL_KEYDOWN}, {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST}},
         true},
        {"another window closed", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, false}}, true},
        {"the window closed", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE}, {SDL_KEYUP}}, false},
        {"the system asks to quit", {{SDL_QUIT}, {SDL_KEYUP}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWindow(); // a fresh window for each case: closing is for good
        // Read again in each case, since every opening makes a new window.
        const Uint32 ours = platform->window().id();
        std::vector<Uint32> pushed;
        for (const Pushed& p : c.events) {
            SDL_Event e = p.type == SDL_WINDOWEVENT
                              ? windowEvent(p.what, p.ours ? ours : ours + 100)
                              : ofType(p.type);
            // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative
            // number on error.
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            pushed.push_back(e.type);
        }
        EXPECT_EQ(platform->pumpEvents(input), c.open);
        EXPECT_EQ(seen, pushed) << "the listeners hear every event of the frame, in order";
        // Nothing was pushed since the first pump, so a false here must come from remembered
        // state, not from a new event.
        EXPECT_EQ(platform->pumpEvents(input), c.open) << "a closed window stays closed";
    }
}

TEST_F(WindowPlatformTest, ItsSizeIsTheDrawableSizeAndFollowsAResize) {
    EXPECT_EQ(platform->windowSize(), (engine::WindowSize{320, 200}));
    SDL_Window* window = SDL_GetWindowFromID(platform->window().id());
    ASSERT_NE(window, nullptr);
    // The size changes through SDL, not through the platform, which has to pick it up by the next
    // pump.
    SDL_SetWindowSize(window, 400, 250);
    EXPECT_TRUE(platform->pumpEvents(input)) << "a resize is no reason to stop";
    EXPECT_EQ(platform->windowSize(), (engine::WindowSize{400, 250}));
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(platform->windowSize(), (engine::WindowSize{w, h}));
}

TEST_F(WindowPlatformTest, ListenersHearEventsInOrderAndCanLeaveWhileBeingCalled) {
    std::vector<std::string> heard;
    // Captured by reference because the id exists only once `addEventListener` has returned; by
    // the first dispatch it is set.
    int second = 0;
    platform->addEventListener(
        [&](const SDL_Event& e) { heard.push_back("a" + std::to_string(e.type)); });
    second = platform->addEventListener([&](const SDL_Event& e) {
        heard.push_back("b" + std::to_string(e.type));
        platform->removeEventListener(second);
    });
    platform->dispatchEvent(ofType(SDL_KEYDOWN));
    platform->dispatchEvent(ofType(SDL_KEYUP));
    // With SDL's values 768 for key down and 769 for key up this is a768, b768, a769: the second
    // listener hears the event during which it leaves, and no later one.
    EXPECT_EQ(heard, (std::vector<std::string>{"a" + std::to_string(SDL_KEYDOWN),
                                               "b" + std::to_string(SDL_KEYDOWN),
                                               "a" + std::to_string(SDL_KEYUP)}));
}

// The app's loop: closing the game's window ends the run at the next frame.
TEST(WindowRun, ClosingTheWindowEndsTheRun) {
    window_test::WindowGame game(1, true);
    ASSERT_TRUE(game.ok()) << game.error();
    game.frames(3);
    ASSERT_TRUE(game.session().running());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // The id must be that of the game's window, as a close for another window does not stop the
    // pump.
    e.window.windowID = game.session().windowPlatform()->window().id();
    SDL_PushEvent(&e);
    // Taken after the push but before the frame that handles it, so one simulated frame too many
    // would show as a difference of one.
    const std::uint64_t frames = game.engine().time().frameCount;
    game.frames(1);
    EXPECT_FALSE(game.session().running());
    EXPECT_EQ(game.engine().time().frameCount, frames) << "no frame is simulated after the close";
}

} // namespace
