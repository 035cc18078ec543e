/*
 * Runs the level countdown inside a test scene and checks both the count and the text on its
 * label, frame by frame. Tests that need an exact starting value set the time scale to zero, tick
 * one frame and then call startTimer, because a start also takes the current frame's length off
 * the count; the scale goes back to one when the count should move. Reaching Timer::kFailAt raises
 * the global GameConstants::isLevelFail, which the level controller turns into the failed screen a
 * frame later, while passing zero sets stop and ends the redraw routine. Timer::format is also
 * checked directly, without a scene.
 */
#include "level_scene.h"
#include "tests/support/param_name.h"

#include <gtest/gtest.h>

using game::GameConstants;
using game::Timer;
using level_test::kFrame;
using level_test::LevelScene;

namespace {

// Works only while a test is running, since current_test_info() is null outside one. LimitPerLevel
// appends the level number so that each scene in its loop gets a name of its own.
std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

struct ShownCase {
    float timeLeft;
    const char* shown;
};

class TimerDisplay : public ::testing::TestWithParam<ShownCase> {};

TEST_P(TimerDisplay, ShowsMinutesAndCappedSeconds) {
    const ShownCase c = GetParam();
    LevelScene scene(testName());
    scene.open(1);
    // Frozen, so restarting the count subtracts nothing and shows exactly this time.
    scene.engine.time().timeScale = 0.0f;
    // This frame has to come between the change of scale and startTimer: it makes the current
    // frame's length zero, which is what the start subtracts.
    scene.frame();
    scene.timer().startTimer(c.timeLeft);
    EXPECT_EQ(scene.label("TimerShow"), c.shown) << c.timeLeft << " s";
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerDisplay,
                         ::testing::Values(ShownCase{119.7f, "1:59"}, ShownCase{60.4f, "1:00"},
                                           ShownCase{59.6f, "0:59"}, ShownCase{65.0f, "1:05"},
                                           ShownCase{360.0f, "6:00"}, ShownCase{9.5f, "0:10"},
                                           ShownCase{8.49f, "0:08"}, ShownCase{0.4f, "0:00"},
                                           ShownCase{659.0f, "10:59"}),
                         [](const auto& info) {
                             // googletest accepts only letters, digits and underscores here, and
                             // the shown text has a colon. The names must also differ, so two
                             // cases with the same shown text would clash.
                             return "Shows_" + test_support::paramName(info.param.shown);
                         });

// Minutes and seconds are rounded separately, so 2.5 min and 1.5 s read "3:02". The seconds are
// padded to two digits after any sign, as in "-1:-05", and a value that rounds to zero from below
// loses its sign: -0.4 gives "0:00".
TEST(TimerFormat, RoundsHalvesAwayFromZero) {
    struct Case {
        float minutes, seconds;
        const char* shown;
    };
    const Case cases[] = {
        {0.0f, 0.5f, "0:01"},   {2.5f, 1.5f, "3:02"},
        {12.0f, 9.0f, "12:09"}, {0.0f, 0.0f, "0:00"},
        {0.49f, 9.49f, "0:09"}, {-1.0f, -5.0f, "-1:-05"},
        {-0.4f, -0.4f, "0:00"}, {123456.0f, 59.0f, "123456:59"},
        {1e19f, 0.0f, nullptr}, // past the figures a long long holds: no crash, some text
    };
    for (const Case& c : cases) {
        const std::string shown = Timer::format(c.minutes, c.seconds);
        if (c.shown) {
            EXPECT_EQ(shown, c.shown) << c.minutes << " min " << c.seconds << " s";
            continue;
        }
        // The exact digits for 1e19 are left open, but the shape is not: the text ends in ":00",
        // and the first character that is neither a digit nor a minus is that colon.
        ASSERT_GT(shown.size(), 3u) << shown;
        EXPECT_EQ(shown.substr(shown.size() - 3), ":00") << shown;
        EXPECT_EQ(shown.find_first_not_of("-0123456789"), shown.size() - 3) << shown;
    }
}

// Levels 0, 9, 10 and 11 get 300 s, which is also the value the count holds before it starts. The
// two frames taken off, about 0.033 s against a tolerance of 0.001 s, are what prove that the
// timer ran.
TEST(TimerStart, LimitPerLevel) {
    const std::vector<std::pair<int, float>> cases = {
        {1, 360.0f}, {2, 360.0f}, {3, 180.0f},  {4, 480.0f},  {5, 600.0f}, {6, 600.0f},
        {8, 600.0f}, {9, 300.0f}, {10, 300.0f}, {11, 300.0f}, {0, 300.0f}};
    for (const auto& [level, limit] : cases) {
        LevelScene scene(testName() + std::to_string(level));
        GameConstants::activeLevel = level;
        scene.engine.loadSceneNow("GamePlay");
        // Shown by hand: the loader shows it for levels 1 to 6 only (and hides it on 7).
        scene.obj("TimerShow").setActive(true);
        scene.frame();
        EXPECT_NEAR(scene.timer().timeLeft, limit - 2.0f * kFrame, 1e-3f) << "level " << level;
    }
}

// One frame's length goes in startTimer and one in the same frame's countdown, so 180 s becomes
// about 179.967 s. That is 2 min 59.97 s, and the cap on the seconds makes it "2:59" instead of
// "2:60". Later frames subtract their length once.
TEST(TimerStart, FirstFrameSubtractsItsDurationTwice) {
    LevelScene scene(testName());
    GameConstants::activeLevel = 3;
    scene.engine.loadSceneNow("GamePlay");
    scene.frame(); // the loader shows the countdown
    ASSERT_TRUE(scene.active("TimerShow"));
    EXPECT_EQ(scene.timer().timeLeft, 300.0f) << "not started yet";
    scene.frame();
    EXPECT_NEAR(scene.timer().timeLeft, 180.0f - 2.0f * kFrame, 1e-4f);
    EXPECT_EQ(scene.label("TimerShow"), "2:59");
    scene.frame();
    EXPECT_NEAR(scene.timer().timeLeft, 180.0f - 3.0f * kFrame, 1e-4f);
}

TEST(TimerFail, RequestRaisedInTheFrameTimeDropsToOneSecond) {
    LevelScene scene(testName());
    scene.open(1);
    scene.engine.time().timeScale = 0.0f;
    scene.frame();
    // One and a half frames above the limit puts the first frame half a frame above 1 s and the
    // second half a frame below, so the fail falls on a known frame. Rounding alone would still
    // give "0:01" there, at about 0.99 s.
    scene.timer().startTimer(1.0f + 1.5f * kFrame);
    scene.engine.time().timeScale = 1.0f;
    scene.frame();
    EXPECT_GT(scene.timer().timeLeft, 1.0f);
    EXPECT_FALSE(GameConstants::isLevelFail);
    EXPECT_EQ(scene.label("TimerShow"), "0:01");
    scene.frame();
    EXPECT_LE(scene.timer().timeLeft, 1.0f);
    EXPECT_TRUE(GameConstants::isLevelFail);
    // The time is up from the fail moment on, and the display says so.
    EXPECT_EQ(scene.label("TimerShow"), "0:00");
    // The controller turns it into the failed screen on its next frame, which freezes the count.
    scene.frame();
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    const float frozenAt = scene.timer().timeLeft;
    scene.run(2.0f);
    EXPECT_EQ(scene.timer().timeLeft, frozenAt);
    // The freeze catches the count between zero and one second, so it never passes zero and stop
    // stays unset.
    EXPECT_FALSE(scene.timer().stop);
    EXPECT_EQ(scene.label("TimerShow"), "0:00") << "not a frozen 0:01";
}

TEST(TimerFreeze, PauseHoldsCountAndRedraw) {
    LevelScene scene(testName());
    scene.open(1);
    scene.run(1.0f);
    scene.gpm().pauseGame();
    const float before = scene.timer().timeLeft;
    // Counting the "ui" trace lines shows that nothing is redrawn during the pause; comparing the
    // label's text could not tell a redraw of the same time from none.
    const std::size_t uiLines = scene.trace.texts("ui").size();
    scene.run(3.0f);
    EXPECT_EQ(scene.timer().timeLeft, before);
    EXPECT_EQ(scene.trace.texts("ui").size(), uiLines);
    EXPECT_EQ(scene.engine.routineCount(), 1u) << "the redraw routine waits, it does not end";
}

TEST(TimerStop, PassingZeroStopsForGoodAndEndsRedraw) {
    LevelScene scene(testName());
    scene.open(2);
    scene.engine.time().timeScale = 0.0f;
    scene.frame();
    // 0.01 s is shorter than one frame of about 0.0167 s, so a single frame takes the count below
    // zero. The minutes and seconds are then held at zero although timeLeft itself is not reset.
    scene.timer().startTimer(0.01f);
    scene.engine.time().timeScale = 1.0f;
    scene.frame();
    Timer& t = scene.timer();
    EXPECT_TRUE(t.stop);
    EXPECT_EQ(t.minutes, 0.0f);
    EXPECT_EQ(t.seconds, 0.0f);
    EXPECT_TRUE(GameConstants::isLevelFail);
    EXPECT_EQ(scene.label("TimerShow"), "0:00");
    const float left = t.timeLeft;
    scene.engine.time().timeScale = 1.0f; // even unfrozen it stays stopped
    scene.run(1.0f);
    EXPECT_EQ(t.timeLeft, left);
    EXPECT_EQ(scene.engine.routineCount(), 0u);
}

// Frame by frame across a minute's turn and into the last second, the display always reads the
// count as it stands; and a label written over by something else shows the count again at the
// next frame.
TEST(TimerDisplayFollows, EveryFrameAndAfterAnotherWriter) {
    LevelScene scene(testName());
    scene.open(1);
    scene.engine.time().timeScale = 0.0f;
    scene.frame();
    scene.timer().startTimer(61.0f);
    scene.engine.time().timeScale = 1.0f;
    const Timer& t = scene.timer();
    auto expected = [&] {
        return t.timeLeft <= Timer::kFailAt ? std::string("0:00")
                                            : Timer::format(t.minutes, t.seconds);
    };
    // The label is compared with the count on each frame, and the changes are counted as well, so
    // that a count standing still could not pass. Two changes are expected: to "1:00" at about
    // 60.5 s and to "0:59" just under 60 s.
    int changes = 0;
    std::string last = scene.label("TimerShow");
    for (int i = 0; i < 90; ++i) { // 61 s down to 59.5 s: "1:01", "1:00", "0:59"
        scene.frame();
        ASSERT_EQ(scene.label("TimerShow"), expected()) << "frame " << i << " at " << t.timeLeft;
        if (scene.label("TimerShow") != last) ++changes;
        last = scene.label("TimerShow");
    }
    EXPECT_GE(changes, 2) << "the minute turned while it was watched";
    for (const char* other : {"1:00", "", "something else"}) {
        // The timer has to write the label even when its own text is the same as a frame ago; a
        // redraw that skipped unchanged text would leave the foreign text standing.
        scene.obj("TimerShow").getComponent<engine::Label>()->setText(other);
        scene.frame();
        EXPECT_EQ(scene.label("TimerShow"), expected()) << "after \"" << other << "\"";
    }
    // Into the last second: the time is up on the display.
    scene.timer().startTimer(Timer::kFailAt + 0.5f * level_test::kFrame);
    // The start was half a frame above kFailAt, less than one frame's step, so this frame is
    // enough to cross it.
    scene.frame();
    EXPECT_EQ(scene.label("TimerShow"), "0:00");
}

// startTimer does not end the redraw routine already running, so the routine count grows with each
// start. Both routines read the same count: 100 s less two frames is 1 min 39.97 s, which rounds
// to "1:40".
TEST(TimerRestart, SecondStartRunsASecondRedraw) {
    LevelScene scene(testName());
    scene.open(1);
    EXPECT_EQ(scene.engine.routineCount(), 1u);
    scene.timer().startTimer(100.0f);
    EXPECT_EQ(scene.engine.routineCount(), 2u);
    scene.frame();
    EXPECT_EQ(scene.label("TimerShow"), "1:40");
}

} // namespace
