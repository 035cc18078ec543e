// Scripted runs of level 1 end to end: what a player would see on screen, the completion steps
// in the controller's order, scripts the runner refuses, and the goose driven into both barrels
// by the on-screen pedals and wheel.

#include "app/replay.h"
#include "play_fixture.h"

using namespace play_test;
using pondrage::PlayOptions;

namespace {

constexpr double kFrame = 1.0 / 60.0;

} // namespace

class ScriptRun : public PlayRun {
protected:
    RunResult runScript(const std::string& text, bool ui = true) {
        PlayOptions o = options();
        o.level = 1;
        o.quietUi = !ui;
        o.script = writeFile("level.script", text);
        return run(o);
    }
};

TEST_F(ScriptRun, SecondHitShowsTheCountThenCompletesFiveSecondsLater) {
    const RunResult r = runScript("wait 1\nhits 2\nwait 6\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    const auto shown = findLine(lines, "ui text Canvas/Controls/Count \"2 / 2\"");
    ASSERT_TRUE(shown) << r.out;
    // The controller's completion steps: unlock and store, then the ad, then the event.
    const char* steps[] = {"ui active Canvas/LevelCompletePanel true", "prefs set unlockedLevels=2",
                           "prefs save", "ad show Level_Complete",
                           "analytics LevelComplete_levelNumber_1"};
    std::size_t at = *shown;
    std::optional<long> frame;
    for (const char* step : steps) {
        const auto found = findLine(lines, step, at);
        ASSERT_TRUE(found) << step << " missing after line " << at << ":\n" << r.out;
        if (!frame) frame = lines[*found].frame;
        EXPECT_EQ(lines[*found].frame, *frame) << step << " is not in the completion's frame";
        at = *found;
    }
    const double delay = lines[at].time - lines[*shown].time;
    EXPECT_GE(delay, 5.0 - 1e-6);
    EXPECT_LE(delay, 5.0 + kFrame + 1e-6);
    // The unlock reached the preference file.
    EXPECT_NE(readFile(path("run_prefs.json")).find("\"unlockedLevels\": 2"), std::string::npos);
}

TEST_F(ScriptRun, CountShortOfTheTargetDoesNotComplete) {
    const RunResult r = runScript("wait 1\nhits 1\nwait 6\nhits 3\nwait 6\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    EXPECT_TRUE(findLine(lines, "ui text Canvas/Controls/Count \"1 / 2\""));
    // From 1 straight to 3: the count never equals the target.
    EXPECT_TRUE(findLine(lines, "ui text Canvas/Controls/Count \"3 / 2\""));
    EXPECT_FALSE(findLine(lines, "analytics LevelComplete_levelNumber_1")) << r.out;
    EXPECT_FALSE(findLine(lines, "ui active Canvas/LevelCompletePanel true"));
}

TEST_F(ScriptRun, UnknownLineStopsWithItsNumberBeforeAnythingRuns) {
    const RunResult r = runScript("wait 1\n# steer\n\nfly 3\nhits 2\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("level.script:4: unknown command \"fly\""), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

struct BadPress {
    const char* name;
    const char* path;
    const char* error;
};

class ScriptRunBadPress : public ScriptRun, public ::testing::WithParamInterface<BadPress> {};

TEST_P(ScriptRunBadPress, SaysSoAndGoesOn) {
    const RunResult r =
        runScript(std::string("wait 0.5\npress ") + GetParam().path + "\nhits 2\nwait 6\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    const auto error = findLine(lines, std::string("error press: ") + GetParam().error);
    ASSERT_TRUE(error) << r.out;
    // The rest of the script still ran: the level completes.
    EXPECT_TRUE(findLine(lines, "analytics LevelComplete_levelNumber_1", *error)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptRunBadPress,
    ::testing::Values(BadPress{"NoSuchObject", "Canvas/Nowhere", "no object at \"Canvas/Nowhere\""},
                      BadPress{"NotAButton", "Canvas/Controls/Count",
                               "\"Canvas/Controls/Count\" is not a bound button"},
                      BadPress{"ButtonNotShown", "Canvas/PausePanel/Resume",
                               "\"Canvas/PausePanel/Resume\" is not shown"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptRun, AimTurnsTheSprayThroughItsAxisAndRecordsIt) {
    PlayOptions o = options();
    o.level = 7;
    o.script = writeFile("aim.script", "wait 0.1\naim 30\nwait 0.1\naim 80\nwait 0.1\nquit\n");
    o.record = path("aim.replay");
    const RunResult r = run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("warn aim: the nozzle reaches from -15 to 45 degrees; aiming at 45 instead"),
        std::string::npos)
        << r.out;
    std::ifstream in(path("aim.replay"));
    std::string error;
    const auto replay = pondrage::readReplay(in, error);
    ASSERT_TRUE(replay) << error;
    std::vector<float> aims;
    for (const auto& e : replay->events)
        if (e.kind == engine::InputEvent::Kind::Axis && e.name == "SprayAim")
            aims.push_back(e.value);
    EXPECT_EQ(aims, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(ScriptRun, GooseDrivenIntoBothBarrelsCompletesLevelOne) {
    PlayOptions o = options();
    o.level = 1;
    o.script = std::filesystem::path(PONDRAGE_TEST_DATA) / "scripts" / "level1_two_barrels.txt";
    const RunResult r = run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    const auto hit1 = findLine(lines, "log hit1");
    ASSERT_TRUE(hit1) << r.out;
    const auto hit2 = findLine(lines, "log hit2", *hit1);
    ASSERT_TRUE(hit2) << r.out;
    const auto done = findLine(lines, "analytics LevelComplete_levelNumber_1", *hit2);
    ASSERT_TRUE(done) << r.out;
    const double delay = lines[*done].time - lines[*hit2].time;
    EXPECT_GE(delay, 5.0 - 1e-6);
    EXPECT_LE(delay, 5.0 + 2 * kFrame + 1e-6);
    EXPECT_FALSE(findLine(lines, "log hit3")) << r.out;
}

// The run control starts a run on press and ends it on release: once the finger lifts, the goose
// is driven by the pedals again and, standing, hides the run control. Held without release, the
// run goes on and the control stays shown.
struct HeldRun {
    const char* name;
    bool release;
};

class ScriptRunHeldRun : public ScriptRun, public ::testing::WithParamInterface<HeldRun> {};

TEST_P(ScriptRunHeldRun, ReleaseEndsTheRun) {
    const std::string release = GetParam().release ? "up Canvas/Controls/Run\n" : "wait 0\n";
    const RunResult r = runScript("wait 0.1\npress Canvas/ObjectiveBox/Close\naxis Vertical 1\n"
                                  "wait 1\ndown Canvas/Controls/Run\nwait 1\naxis Vertical 0\n"
                                  "wait 1\n" +
                                  release + "wait 1\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    const auto shown = findLine(lines, "ui active Canvas/Controls/Run true");
    ASSERT_TRUE(shown) << r.out;
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    const auto hidden = findLine(lines, "ui active Canvas/Controls/Run false", *shown);
    if (!GetParam().release) {
        EXPECT_FALSE(hidden) << "standing still in a run that never ended:\n" << r.out;
        return;
    }
    ASSERT_TRUE(hidden) << r.out;
    // Hidden on the first frame after the release at 3.1 s, not while the run held it.
    EXPECT_NEAR(lines[*hidden].time, 3.1 + kFrame, 1e-3) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptRunHeldRun,
                         ::testing::Values(HeldRun{"Released", true}, HeldRun{"Held", false}),
                         [](const auto& info) { return std::string(info.param.name); });
