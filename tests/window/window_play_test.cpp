// A player in the window: mouse clicks close the objective box, a finger closes the tutorial,
// the up key holds the gas, P pauses, a click resumes, losing focus pauses the app; a virtual
// gamepad steers. Each input must arrive through the controls feed (so it records) and do what
// it does in the trace; the canvases are laid out once a frame for the events and the picture.
#include "app/play.h"
#include "engine/core/object.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "engine/vehicle/vehicle.h"
#include "window_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using window_test::WindowGame;

namespace {

bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

bool shown(engine::Engine& e, const std::string& path) {
    engine::Object* o = e.findObject(path);
    return o && o->activeInHierarchy();
}

/// A player's window of `width` x `height` that closes itself after half a second of the real
/// clock, offline and quiet.
pondrage::PlayOptions halfSecondWindow(const test_support::TempDir& dir, int width, int height) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    pondrage::PlayOptions o;
    o.session.prefsFile = dir.path() / "prefs.json";
    o.session.offline = true;
    o.session.window = true;
    o.session.headless = false;
    o.session.windowConfig.width = width;
    o.session.windowConfig.height = height;
    o.quietUi = true;
    o.windowSeconds = 0.5;
    return o;
}

/// The trace's " app quit" line, or empty when the run never quit.
std::string quitLine(const std::string& trace) {
    const auto quit = trace.rfind(" app quit");
    if (quit == std::string::npos) return {};
    const auto lineStart = trace.rfind('\n', quit);
    return trace.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
}

} // namespace

TEST(WindowPlay, MouseTouchAndKeysPlayALevel) {
    WindowGame game;
    ASSERT_TRUE(game.ok()) << game.error();
    engine::Engine& e = game.engine();
    game.frames(30);
    ASSERT_TRUE(shown(e, "Canvas/ObjectiveBox"));

    game.click("Canvas/ObjectiveBox/Close");
    ASSERT_TRUE(game.until([&] { return !shown(e, "Canvas/ObjectiveBox"); }, 120));
    EXPECT_TRUE(game.recorded("press Canvas/ObjectiveBox/Close"));

    // Level 1 shows the tutorial next: a finger taps it away.
    ASSERT_TRUE(game.until([&] { return shown(e, "Canvas/Tutorial"); }, 120));
    const engine::Vec2 ok = game.rectOf("Canvas/Tutorial/Ok").center();
    game.finger(SDL_FINGERDOWN, 7, ok);
    game.finger(SDL_FINGERUP, 7, ok);
    ASSERT_TRUE(game.until([&] { return !shown(e, "Canvas/Tutorial"); }, 60));
    EXPECT_TRUE(game.recorded("press Canvas/Tutorial/Ok"));

    // The up arrow holds the gas pedal: the goose sets off.
    auto* goose = e.findObject("Goose")->getComponent<engine::VehicleController>();
    game.key(SDL_KEYDOWN, SDLK_UP);
    game.fixedSteps(30);
    EXPECT_TRUE(game.recorded("hold Gas"));
    EXPECT_GT(goose->throttle(), 0.5f);
    EXPECT_GT(goose->forwardSpeed(), 0.5f);

    // P pauses: the game freezes and the pause panel opens, drawn and clickable.
    game.key(SDL_KEYDOWN, SDLK_p);
    game.key(SDL_KEYUP, SDLK_p);
    ASSERT_TRUE(game.until([&] { return shown(e, "Canvas/PausePanel"); }, 30));
    EXPECT_TRUE(game.recorded("press Canvas/Controls/Pause"));
    EXPECT_EQ(e.time().timeScale, 0.0f);
    const double frozenAt = e.time().time;
    game.frames(10);
    EXPECT_EQ(e.time().time, frozenAt);
    // The pause button is hidden now: P does nothing, and no error is written.
    game.key(SDL_KEYDOWN, SDLK_p);
    game.key(SDL_KEYUP, SDLK_p);
    game.frames(2);
    EXPECT_TRUE(game.trace().texts("error").empty());

    game.click("Canvas/PausePanel/Resume");
    ASSERT_TRUE(game.until([&] { return !shown(e, "Canvas/PausePanel"); }, 30));
    EXPECT_EQ(e.time().timeScale, 1.0f);

    // Losing focus pauses the app and lets go of the held key.
    game.focus(false);
    game.frames(2);
    EXPECT_TRUE(contains(game.trace().texts("log"), "OnApplicationPause True"));
    EXPECT_TRUE(game.recorded("release Gas"));
    game.focus(true);
    game.frames(2);
    EXPECT_TRUE(contains(game.trace().texts("log"), "OnApplicationPause False"));
    game.key(SDL_KEYUP, SDLK_UP); // the key's up arrives after focus came back: nothing to do
    game.frames(2);
    EXPECT_TRUE(game.trace().texts("error").empty());
}

TEST(WindowPlay, AVirtualGamepadSteersAndUnpluggingLetsGo) {
    // On the fixed clock: how far the level gets in a number of frames never depends on how fast
    // the machine draws them.
    WindowGame game(1, true);
    ASSERT_TRUE(game.ok()) << game.error();
    engine::Engine& e = game.engine();
    game.frames(5);
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    ASSERT_TRUE(game.until([&] { return game.play().padCount() == 1; }, 30))
        << "the pad is seen as a game controller";
    EXPECT_TRUE(contains(game.trace().texts("app"), "gamepad connected"));

    game.click("Canvas/ObjectiveBox/Close");
    ASSERT_TRUE(game.until([&] { return shown(e, "Canvas/Tutorial"); }, 120));
    game.click("Canvas/Tutorial/Ok");
    ASSERT_TRUE(game.until([&] { return !shown(e, "Canvas/Tutorial"); }, 60));

    auto* goose = e.findObject("Goose")->getComponent<engine::VehicleController>();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    game.fixedSteps(20);
    EXPECT_TRUE(game.recorded("hold Gas"));
    EXPECT_TRUE(game.recorded("axis SteeringWheel"));
    EXPECT_GT(goose->steering(), 0.9f) << "full right";
    EXPECT_GT(goose->throttle(), 0.5f);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    ASSERT_TRUE(game.until([&] { return game.play().padCount() == 0; }, 30));
    game.fixedSteps(3);
    EXPECT_TRUE(game.recorded("release Gas"));
    EXPECT_NEAR(goose->steering(), 0.0f, 1e-6f) << "unplugged: straight again";
}

TEST(WindowPlay, AFailedSaveIsToldOnceInTheWindowAndPlayGoesOn) {
    WindowGame game(1, true);
    ASSERT_TRUE(game.ok()) << game.error();
    engine::Engine& e = game.engine();
    // A plain file stands where the preferences' folder should be: no save can be made there,
    // whoever runs the test (root too).
    test_support::TempDir dir("pondrage-savefail");
    {
        std::ofstream blocker(dir.path() / "pondrage");
        blocker << "not a folder";
    }
    const std::filesystem::path file = dir.path() / "pondrage" / "prefs.json";
    ASSERT_TRUE(e.service<engine::Prefs>()->open(file));
    game.frames(5);
    EXPECT_EQ(game.play().notice(), "");

    // Losing the focus pauses the app, and the pause saves what changed.
    e.service<engine::Prefs>()->setInt("probe", 1);
    game.focus(false);
    game.frames(2);
    ASSERT_TRUE(e.service<engine::Prefs>()->lastSaveFailed());
    EXPECT_EQ(game.play().notice(), "Progress could not be saved: " + file.string());
    EXPECT_TRUE(game.shows("SaveNotice/Panel/Text")) << "drawn over the game";
    game.focus(true);
    const double before = e.time().time;
    game.frames(5);
    EXPECT_GT(e.time().time, before) << "the game plays on";
    EXPECT_TRUE(game.session().running());
    EXPECT_EQ(e.service<engine::Prefs>()->getInt("probe"), 1) << "the progress stays in memory";

    // A tap on the note puts it away; the save that fails next does not bring it back.
    game.click("SaveNotice/Panel");
    game.frames(2);
    EXPECT_EQ(game.play().notice(), "");
    EXPECT_FALSE(game.recorded("press SaveNotice/Panel")) << "the tap is not a game input";
    e.service<engine::Prefs>()->setInt("probe", 2);
    EXPECT_FALSE(e.service<engine::Prefs>()->save());
    game.focus(false);
    game.frames(3);
    game.focus(true);
    game.frames(3);
    EXPECT_EQ(game.play().notice(), "");
    int told = 0;
    for (const std::string& t : game.trace().texts("ui"))
        if (t.find("Progress could not be saved") != std::string::npos) ++told;
    EXPECT_EQ(told, 1) << "told once, not at every failed save";
}

TEST(WindowPlay, MouseAndArrowKeysReachTheInputForTheFrameTheyCameIn) {
    WindowGame game;
    ASSERT_TRUE(game.ok()) << game.error();
    engine::Engine& e = game.engine();
    engine::Input& in = e.input();
    game.frames(2);
    auto motion = [](int dx, int dy) {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.xrel = dx;
        m.motion.yrel = dy;
        WindowGame::push(m);
    };
    auto wheel = [](int notches, Uint32 direction) {
        SDL_Event w{};
        w.type = SDL_MOUSEWHEEL;
        w.wheel.y = notches;
        w.wheel.direction = direction;
        WindowGame::push(w);
    };
    // Two motions in one frame add up; screen y down is the axis going down.
    motion(30, 20);
    motion(10, -60);
    wheel(2, SDL_MOUSEWHEEL_NORMAL);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    game.mouse(SDL_MOUSEBUTTONDOWN, {320.0f, 180.0f});
    game.key(SDL_KEYDOWN, SDLK_LEFT);
    e.platform().pumpEvents(in);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 4.0f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), 4.0f);
    EXPECT_FLOAT_EQ(in.getAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_TRUE(in.getKey("Mouse0"));
    EXPECT_TRUE(in.getKey("LeftArrow"));
    EXPECT_FALSE(in.getKey("RightArrow"));

    // The next frame without motion reads none; what is held stays held.
    e.tick(1.0f / 60.0f);
    e.platform().pumpEvents(in);
    EXPECT_EQ(in.getAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in.getAxis("Mouse Y"), 0.0f);
    EXPECT_EQ(in.getAxis("Mouse ScrollWheel"), 0.0f);
    EXPECT_TRUE(in.getKey("Mouse0"));
    EXPECT_TRUE(in.getKey("LeftArrow"));
    // The arrow key drives through its binding as before.
    EXPECT_TRUE(game.recorded("hold Left"));

    game.mouse(SDL_MOUSEBUTTONUP, {320.0f, 180.0f});
    game.key(SDL_KEYUP, SDLK_LEFT);
    e.platform().pumpEvents(in);
    EXPECT_FALSE(in.getKey("Mouse0"));
    EXPECT_FALSE(in.getKey("LeftArrow"));

    // Losing the focus lets go of everything, motion in the same frame included.
    game.mouse(SDL_MOUSEBUTTONDOWN, {320.0f, 180.0f});
    game.key(SDL_KEYDOWN, SDLK_UP);
    motion(50, 0);
    game.focus(false);
    e.platform().pumpEvents(in);
    EXPECT_FALSE(in.getKey("Mouse0"));
    EXPECT_FALSE(in.getKey("UpArrow"));
    EXPECT_EQ(in.getAxis("Mouse X"), 0.0f);
}

TEST(WindowPlay, LookSwitchesToTheFreeCameraAndTheArrowKeysMoveItInsteadOfTheGoose) {
    WindowGame game(1, true);
    ASSERT_TRUE(game.ok()) << game.error();
    engine::Engine& e = game.engine();
    game.frames(30);
    game.click("Canvas/ObjectiveBox/Close");
    ASSERT_TRUE(game.until([&] { return shown(e, "Canvas/Tutorial"); }, 120));
    game.click("Canvas/Tutorial/Ok");
    ASSERT_TRUE(game.until([&] { return shown(e, "Canvas/Controls/Look"); }, 120));

    engine::Object* chase = e.findObject("Main Camera");
    engine::Object* free = e.findObject("FreeCamera");
    ASSERT_TRUE(chase && free);
    EXPECT_FALSE(free->activeInHierarchy());
    game.key(SDL_KEYDOWN, SDLK_c);
    game.key(SDL_KEYUP, SDLK_c);
    ASSERT_TRUE(game.until([&] { return free->activeInHierarchy(); }, 10));
    EXPECT_TRUE(game.recorded("press Canvas/Controls/Look"));
    EXPECT_FALSE(chase->getComponent<engine::Camera>()->enabled());
    const engine::Vec3 from = free->position();

    // The up arrow moves the camera along the town's z; the goose stays put.
    auto* goose = e.findObject("Goose")->getComponent<engine::VehicleController>();
    game.key(SDL_KEYDOWN, SDLK_UP);
    game.frames(30);
    EXPECT_FALSE(game.recorded("hold Gas"));
    EXPECT_EQ(goose->throttle(), 0.0f);
    EXPECT_NEAR(free->position().z - from.z, 30.0f / 60.0f * 2.0f, 0.05f);
    EXPECT_NEAR(free->position().x, from.x, 1e-3f);
    // W still drives.
    game.key(SDL_KEYDOWN, SDLK_w);
    game.fixedSteps(10);
    EXPECT_TRUE(game.recorded("hold Gas"));
    EXPECT_GT(goose->throttle(), 0.5f);
    game.key(SDL_KEYUP, SDLK_w);
    game.key(SDL_KEYUP, SDLK_UP);

    // Paused with the free camera on: the arrows move the pause panel's focus, not the camera;
    // Escape resumes, and the arrows are the camera's again.
    game.key(SDL_KEYDOWN, SDLK_p);
    game.key(SDL_KEYUP, SDLK_p);
    ASSERT_TRUE(game.until([&] { return shown(e, "Canvas/PausePanel"); }, 10));
    game.frames(1);
    const engine::Object* ring = game.play().devices().focusRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->path(), "Canvas/PausePanel/Resume");
    game.key(SDL_KEYDOWN, SDLK_DOWN);
    game.key(SDL_KEYUP, SDLK_DOWN);
    game.frames(1);
    ring = game.play().devices().focusRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_NE(ring->path(), "Canvas/PausePanel/Resume");
    game.key(SDL_KEYDOWN, SDLK_ESCAPE);
    game.key(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(game.until([&] { return !shown(e, "Canvas/PausePanel"); }, 10));
    EXPECT_TRUE(game.recorded("press Canvas/PausePanel/Resume"));
    const engine::Vec3 resumed = free->position();
    game.key(SDL_KEYDOWN, SDLK_UP);
    game.frames(30);
    game.key(SDL_KEYUP, SDLK_UP);
    EXPECT_GT(free->position().z - resumed.z, 0.5f) << "the arrows move the camera again";

    // C again: back to the chase camera, and the arrows drive again.
    game.key(SDL_KEYDOWN, SDLK_c);
    game.key(SDL_KEYUP, SDLK_c);
    ASSERT_TRUE(game.until([&] { return !free->activeInHierarchy(); }, 10));
    EXPECT_TRUE(chase->getComponent<engine::Camera>()->enabled());
    const auto holds = [&] {
        const auto all = game.inputs();
        return std::count(all.begin(), all.end(), "hold Gas");
    };
    const auto before = holds();
    game.key(SDL_KEYDOWN, SDLK_UP);
    game.frames(2);
    EXPECT_EQ(holds(), before + 1);
    EXPECT_TRUE(game.trace().texts("error").empty());
}

TEST(WindowPlay, SecondsClosesAPlayersWindowAfterThatLong) {
    test_support::TempDir dir("pondrage-window-seconds");
    const pondrage::PlayOptions o = halfSecondWindow(dir, 320, 180);
    std::ostringstream out, err;
    ASSERT_EQ(pondrage::runPlay(o, out, err), 0) << err.str();
    const std::string line = quitLine(out.str());
    ASSERT_FALSE(line.empty()) << out.str();
    // The quit comes on the engine's real clock at half a second (the T column), not before.
    const auto t = line.find(" T");
    ASSERT_NE(t, std::string::npos) << line;
    EXPECT_GE(std::stod(line.substr(t + 2)), 0.5) << line;
}

/// A window's frame cap: frames drawn in half a second of the real clock, at most.
struct CapCase {
    const char* name;
    std::optional<int> maxFps;
    int atMost;
};

class WindowFrameCap : public ::testing::TestWithParam<CapCase> {};

TEST_P(WindowFrameCap, AWindowDrawsNoFasterThanItsCap) {
    test_support::TempDir dir("pondrage-window-cap");
    pondrage::PlayOptions o = halfSecondWindow(dir, 160, 90);
    o.session.maxFps = GetParam().maxFps;
    std::ostringstream out, err;
    ASSERT_EQ(pondrage::runPlay(o, out, err), 0) << err.str();
    const std::string line = quitLine(out.str());
    ASSERT_FALSE(line.empty()) << out.str();
    ASSERT_EQ(line.front(), 'F') << line;
    // A slow machine draws fewer; none draws more than the cap allows in the time.
    EXPECT_LE(std::stoi(line.substr(1)), GetParam().atMost) << line;
}

INSTANTIATE_TEST_SUITE_P(Caps, WindowFrameCap,
                         // The offscreen driver knows no refresh rate: 60 is the cap then. Half a
                         // second, and a frame or two either side of it.
                         ::testing::Values(CapCase{"Twenty", 20, 12},
                                           CapCase{"DisplaysRateOr60", std::nullopt, 33}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlay, TheCanvasesAreLaidOutOnceAFrameHoweverManyEventsCome) {
    WindowGame game(1, true);
    ASSERT_TRUE(game.ok()) << game.error();
    game.frames(5);
    const std::uint64_t before = game.play().canvases().layouts();
    for (int i = 0; i < 10; ++i) {
        // A drag across the screen and a key, all in one frame.
        game.mouse(SDL_MOUSEBUTTONDOWN, {100.0f, 300.0f});
        for (int x = 100; x < 400; x += 50) {
            SDL_Event m{};
            m.type = SDL_MOUSEMOTION;
            m.motion.x = x;
            m.motion.y = 300;
            m.motion.xrel = 50;
            WindowGame::push(m);
        }
        game.mouse(SDL_MOUSEBUTTONUP, {400.0f, 300.0f});
        game.key(SDL_KEYDOWN, SDLK_h);
        game.key(SDL_KEYUP, SDLK_h);
        game.frames(1);
    }
    EXPECT_EQ(game.play().canvases().layouts() - before, 10u);
}
