// A person with only a keyboard, or only a gamepad, goes from the first screen to free mode:
// the privacy question, the main menu, the mode screen and the objective box, steering the focus
// ring with the arrows or the d-pad and pressing with Enter or pad A. Key events go through SDL's
// queue as the keyboard's own would; the pad is one of SDL's virtual game controllers, so its
// buttons come through SDL's controller layer as a real pad's do.
#include "engine/core/object.h"
#include "engine/render/image.h"
#include "engine/ui/widgets.h"
#include "game/state/game_constants.h"
#include "window_fixture.h"

#include <cmath>
#include <string>

using window_test::WindowGame;

namespace {

/// A virtual gamepad plugged in for one test.
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() {
        if (stick_) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    bool ok() const { return stick_ != nullptr; }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(stick_, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, Sint16 value) {
        SDL_JoystickSetVirtualAxis(stick_, a, value);
    }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

enum class Hand { Keyboard, Pad };

struct Hands {
    const char* name;
    Hand hand;
};

class MenusBy : public ::testing::TestWithParam<Hands> {
protected:
    bool byPad() const { return GetParam().hand == Hand::Pad; }

    /// One of the four directions, confirm or back, from the hands under test only.
    void tap(WindowGame& g, const std::string& what) {
        if (byPad()) {
            const SDL_GameControllerButton b = what == "up"      ? SDL_CONTROLLER_BUTTON_DPAD_UP
                                               : what == "down"  ? SDL_CONTROLLER_BUTTON_DPAD_DOWN
                                               : what == "left"  ? SDL_CONTROLLER_BUTTON_DPAD_LEFT
                                               : what == "right" ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                                               : what == "back"  ? SDL_CONTROLLER_BUTTON_B
                                                                 : SDL_CONTROLLER_BUTTON_A;
            pad->button(b, true);
            g.frameWithoutPicture();
            pad->button(b, false);
            g.frameWithoutPicture();
            return;
        }
        const SDL_Keycode k = what == "up"      ? SDLK_UP
                              : what == "down"  ? SDLK_DOWN
                              : what == "left"  ? SDLK_LEFT
                              : what == "right" ? SDLK_RIGHT
                              : what == "back"  ? SDLK_ESCAPE
                                                : SDLK_RETURN;
        g.key(SDL_KEYDOWN, k);
        g.frameWithoutPicture();
        g.key(SDL_KEYUP, k);
        g.frameWithoutPicture();
    }
    /// Looks where the ring is and steps it towards `path`, as a player would, then presses.
    /// With no ring to be seen yet, the player's first step shows it.
    void choose(WindowGame& g, const std::string& path) {
        if (!g.play().devices().focusRing()) tap(g, "down");
        for (int step = 0; step < 12; ++step) {
            const engine::Object* ring = g.play().devices().focusRing();
            ASSERT_NE(ring, nullptr) << "no focus to be seen, looking for " << path;
            if (ring->path() == path) {
                tap(g, "confirm");
                return;
            }
            const engine::Vec2 d = g.rectOf(path).center() - g.rectOf(ring->path()).center();
            tap(g, std::abs(d.x) > std::abs(d.y) ? (d.x > 0 ? "right" : "left")
                                                 : (d.y > 0 ? "down" : "up"));
        }
        FAIL() << "the focus never reached " << path;
    }
    template <class Fn>
    bool wait(WindowGame& g, Fn done, int frames = 1200) {
        for (int i = 0; i < frames && !done(); ++i)
            g.frameWithoutPicture();
        return done();
    }

    std::optional<VirtualPad> pad;
};

/// Whether the drawn picture shows the ring's white just above the middle of `r`'s top edge.
bool ringAbove(const engine::RgbaImage& picture, const engine::Rect& r) {
    const int x = static_cast<int>(r.center().x);
    for (int dy = 1; dy <= 10; ++dy) {
        const int y = static_cast<int>(r.min.y) - dy;
        if (y < 0 || x < 0 || x >= picture.width || y >= picture.height) continue;
        const std::uint8_t* p =
            &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
        if (p[0] > 235 && p[1] > 235 && p[2] > 235) return true;
    }
    return false;
}

} // namespace

TEST_P(MenusBy, FromTheFirstScreenToFreeModeWithNothingElse) {
    WindowGame g(window_test::kFirstScene, true);
    if (!g.ok()) GTEST_SKIP() << g.error();
    if (byPad()) {
        pad.emplace();
        ASSERT_TRUE(pad->ok()) << SDL_GetError();
        ASSERT_TRUE(wait(
            g, [&] { return g.play().padCount() == 1; }, 30));
    }
    engine::Engine& e = g.engine();
    ASSERT_TRUE(wait(g, [&] { return e.activeSceneName() == "MainMenu"; }));
    // The privacy question comes first; its default is to accept.
    ASSERT_TRUE(wait(
        g, [&] { return g.shows("Canvas/PrivacyPanel/Accept"); }, 120));
    choose(g, "Canvas/PrivacyPanel/Accept");
    ASSERT_TRUE(wait(
        g, [&] { return !g.shows("Canvas/PrivacyPanel"); }, 30));
    // The settings panel opens over the menu and back closes it again.
    choose(g, "Canvas/Settings");
    ASSERT_TRUE(wait(
        g, [&] { return g.shows("Canvas/SettingsPanel/Close"); }, 30));
    EXPECT_FALSE(g.shows("Canvas/Buttons/Play")) << "the menu beneath is out of reach";
    tap(g, "back");
    ASSERT_TRUE(wait(
        g, [&] { return !g.shows("Canvas/SettingsPanel"); }, 30));
    choose(g, "Canvas/Buttons/Play");
    ASSERT_TRUE(wait(g, [&] { return e.activeSceneName() == "ModeSelection"; }));
    ASSERT_TRUE(wait(
        g, [&] { return g.shows("Canvas/Modes/FreeMode"); }, 60));
    choose(g, "Canvas/Modes/FreeMode");
    ASSERT_TRUE(wait(g, [&] { return e.activeSceneName() == "GamePlay"; }));
    EXPECT_EQ(game::GameConstants::activeLevel, 7);
    ASSERT_TRUE(wait(
        g, [&] { return g.shows("Canvas/ObjectiveBox/Close"); }, 60));
    // The objective box: confirm presses its OK, and the level is on.
    tap(g, "confirm");
    EXPECT_TRUE(wait(
        g, [&] { return !g.shows("Canvas/ObjectiveBox"); }, 30));
    EXPECT_TRUE(g.shows("Canvas/Controls/Pause"));
    EXPECT_EQ(g.play().devices().focusRing(), nullptr) << "in play the keys drive again";
    EXPECT_TRUE(g.recorded("press Canvas/ObjectiveBox/Close"));
    EXPECT_TRUE(g.trace().texts("error").empty());
}

INSTANTIATE_TEST_SUITE_P(Hands, MenusBy,
                         ::testing::Values(Hands{"keyboard", Hand::Keyboard},
                                           Hands{"gamepad", Hand::Pad}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuFocusRing, IsDrawnAroundTheFocusedButtonAndMovesWithIt) {
    WindowGame g(window_test::kFirstScene, true);
    if (!g.ok()) GTEST_SKIP() << g.error();
    engine::Engine& e = g.engine();
    ASSERT_TRUE(g.until([&] { return g.shows("Canvas/PrivacyPanel/Accept"); }, 600));
    g.key(SDL_KEYDOWN, SDLK_RETURN);
    g.key(SDL_KEYUP, SDLK_RETURN);
    ASSERT_TRUE(g.until([&] { return !g.shows("Canvas/PrivacyPanel"); }, 30));
    ASSERT_EQ(e.activeSceneName(), "MainMenu");
    g.frames(2);
    const engine::Object* ring = g.play().devices().focusRing();
    ASSERT_NE(ring, nullptr);
    const std::string first = ring->path();
    const engine::Rect at = g.rectOf(first);
    engine::RgbaImage picture = g.render()->capture();
    EXPECT_TRUE(ringAbove(picture, at)) << "no ring drawn around " << first;
    g.key(SDL_KEYDOWN, SDLK_DOWN);
    g.key(SDL_KEYUP, SDLK_DOWN);
    g.frames(2);
    ring = g.play().devices().focusRing();
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ring->path(), first) << "down moves the focus";
    picture = g.render()->capture();
    EXPECT_TRUE(ringAbove(picture, g.rectOf(ring->path())));
    EXPECT_FALSE(ringAbove(picture, at)) << "the ring left " << first;
}
