// A whole level played by input events alone: the bot plays level 1 headless and its recorded
// inputs are turned into what a player's hands would do in the window (clicks on the buttons,
// fingers on the pedals and the wheel, keys), pushed through SDL's event queue. The level must
// complete as it did headless.
#include "app/play.h"
#include "app/replay.h"
#include "engine/controls/onscreen.h"
#include "engine/core/object.h"
#include "window_fixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

using window_test::WindowGame;

namespace {

/// Plays recorded inputs with a player's hands: each kind of input becomes the events of the
/// control that gives it.
class Hands {
public:
    explicit Hands(WindowGame& game) : game_(game) {}

    void apply(const engine::InputEvent& in) {
        using Kind = engine::InputEvent::Kind;
        switch (in.kind) {
        case Kind::Press:
            game_.click(in.name);
            break;
        case Kind::Hold:
        case Kind::Release: {
            const std::string pedal = "GoatControls/Pedals/" + in.name;
            ASSERT_TRUE(game_.shows(pedal)) << in.name << " has no control on the screen";
            const SDL_FingerID id = in.name == "Gas" ? 1 : 2;
            game_.finger(in.kind == Kind::Hold ? SDL_FINGERDOWN : SDL_FINGERUP, id,
                         game_.rectOf(pedal).center());
            break;
        }
        case Kind::Axis:
            if (in.name == "SteeringWheel") turnWheel(in.value);
            if (in.name == "Horizontal") stick_.x = in.value;
            if (in.name == "Vertical") stick_.y = in.value;
            if (in.name == "Horizontal" || in.name == "Vertical") moveStick();
            break;
        case Kind::Down:
        case Kind::Up:
            game_.finger(in.kind == Kind::Down ? SDL_FINGERDOWN : SDL_FINGERUP, 4,
                         game_.rectOf(in.name).center());
            break;
        case Kind::Back: {
            game_.key(SDL_KEYDOWN, SDLK_ESCAPE);
            game_.key(SDL_KEYUP, SDLK_ESCAPE);
            break;
        }
        }
    }

private:
    /// A thumb on the joystick, pushed to the knob position for the two axes.
    void moveStick() {
        // Centred before the controls come up: a thumb not on the stick gives the same.
        if (!game_.shows("GoatControls/Joystick") && stick_ == engine::Vec2(0.0f)) return;
        const engine::Rect pad = game_.rectOf("GoatControls/Joystick");
        const engine::Vec2 p = pad.center() + engine::Vec2(stick_.x, -stick_.y) * (pad.size * 0.5f);
        game_.finger(onStick_ ? SDL_FINGERMOTION : SDL_FINGERDOWN, 5, p);
        onStick_ = true;
    }

    /// A finger rests on the wheel's rim and moves round it to the angle for `value`, in steps
    /// small enough that the wheel follows the right way round.
    void turnWheel(float value) {
        // Straight before the controls come up: a hand not on the wheel gives the same.
        if (!onWheel_ && value == 0.0f) return;
        const engine::Rect wheel = game_.rectOf("GoatControls/Wheel");
        auto at = [&](float deg) {
            const float a = deg * 3.14159265f / 180.0f;
            return wheel.center() + engine::Vec2(std::sin(a), -std::cos(a)) * (wheel.size.x * 0.4f);
        };
        if (!onWheel_) {
            game_.finger(SDL_FINGERDOWN, 3, at(0.0f));
            onWheel_ = true;
        }
        const float target = value * 180.0f;
        while (std::abs(target - angle_) > 1e-4f) {
            angle_ += std::clamp(target - angle_, -60.0f, 60.0f);
            game_.finger(SDL_FINGERMOTION, 3, at(angle_));
        }
    }

    WindowGame& game_;
    bool onWheel_ = false;
    bool onStick_ = false;
    engine::Vec2 stick_{0.0f};
    float angle_ = 0.0f;
};

/// The frame of the trace line "analytics LevelComplete_levelNumber_1" in a headless trace.
long headlessCompletionFrame(const std::string& trace) {
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find(" analytics LevelComplete_levelNumber_1") != std::string::npos)
            return std::stol(line.substr(1));
    return -1;
}

} // namespace

TEST(LevelByEvents, TheBotsInputsThroughTheWindowCompleteLevelOne) {
    test_support::TempDir dir("pondrage-level-events");
    pondrage::PlayOptions bot;
    bot.bot = true;
    bot.level = 1;
    bot.firstLevel = bot.lastLevel = 1;
    bot.quietUi = true;
    bot.record = dir.path() / "level1.rec";
    bot.session.prefsFile = dir.path() / "bot-prefs.json";
    bot.session.offline = true;
    std::ostringstream out, err;
    ASSERT_EQ(pondrage::runPlay(bot, out, err), 0) << err.str();
    std::ifstream file(*bot.record);
    std::string error;
    const auto replay = pondrage::readReplay(file, error);
    ASSERT_TRUE(replay) << error;

    WindowGame game(1, /*fixedClock=*/true, replay->seed, 640, 360);
    ASSERT_TRUE(game.ok()) << game.error();
    // The bot steers finer than a thumb; with no dead zone the stick passes its values on.
    game.engine().findObject("GoatControls/Joystick")->getComponent<engine::Joystick>()->deadZone =
        0.0f;
    Hands hands(game);
    engine::Engine& e = game.engine();
    long completedAt = -1;
    const int watch = e.log().addSink([&](const engine::LogRecord& r) {
        if (r.channel == "analytics" && r.text == "LevelComplete_levelNumber_1")
            completedAt = static_cast<long>(r.frame);
    });
    std::size_t next = 0;
    while (e.time().frameCount < replay->frames) {
        const std::uint64_t frame = e.time().frameCount + 1;
        while (next < replay->events.size() && replay->events[next].frame == frame)
            hands.apply(replay->events[next++]);
        game.frameWithoutPicture();
    }
    e.log().removeSink(watch);
    const long headless = headlessCompletionFrame(out.str());
    ASSERT_GT(headless, 0);
    EXPECT_EQ(completedAt, headless) << "completed in the same frame as headless";
    EXPECT_TRUE(game.trace().texts("error").empty());
    // Every one of the player's inputs reached the game through the controls feed.
    EXPECT_TRUE(game.recorded("press Canvas/ObjectiveBox/Close"));
    EXPECT_TRUE(game.recorded("hold Gas"));
    EXPECT_TRUE(game.recorded("axis SteeringWheel"));
}
