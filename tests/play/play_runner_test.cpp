// A run driven a frame at a time from outside, as a main loop that calls back once per picture
// drives it, and each mode's driver ending the run where it should.

#include "app/play_runner.h"
#include "play_fixture.h"

using namespace play_test;
using pondrage::PlayOptions;
using pondrage::PlayRunner;

namespace {

struct Stepped {
    RunResult result;
    std::uint64_t frames = 0;
};

} // namespace

class PlayRunnerTest : public PlayRun {
protected:
    /// Starts the run, calls frame() until it says the run is over, and finishes it.
    static Stepped runByFrames(const PlayOptions& o) {
        std::ostringstream out, err;
        Stepped s;
        std::unique_ptr<PlayRunner> run = PlayRunner::start(o, out, err, s.result.status);
        if (run) {
            while (run->frame()) {
            }
            s.frames = run->session().engine().time().frameCount;
            s.result.status = run->finish();
        }
        s.result.out = out.str();
        s.result.err = err.str();
        return s;
    }

    /// A fresh start for the same options: no progress kept from a run before.
    void forget(const std::string& tag) const {
        std::filesystem::remove(path(tag + "_prefs.json"));
        std::filesystem::remove(path(tag + "_analytics.jsonl"));
    }
};

TEST_F(PlayRunnerTest, DrivenFrameByFrameItPlaysAsTheWholeRunDoes) {
    PlayOptions o = options("bot");
    o.bot = true;
    o.level = 1;
    o.firstLevel = o.lastLevel = 1;
    const RunResult whole = run(o);
    ASSERT_EQ(whole.status, 0) << whole.err;
    forget("bot");
    const Stepped stepped = runByFrames(o);
    EXPECT_EQ(stepped.result.status, 0) << stepped.result.err;
    EXPECT_EQ(comparableTrace(stepped.result.out), comparableTrace(whole.out));
    EXPECT_NE(summaryLine(stepped.result.out).find("completed 1; failed none"), std::string::npos)
        << stepped.result.out;
}

namespace {

struct ScriptLength {
    const char* name;
    const char* script;
    std::uint64_t frames; ///< at 60 frames a second
};

class ScriptDriverLength : public PlayRunnerTest,
                           public ::testing::WithParamInterface<ScriptLength> {};

} // namespace

TEST_P(ScriptDriverLength, RunsItsWaitsAndStopsAtTheEndOrQuit) {
    PlayOptions o = options();
    o.level = 1;
    o.script = writeFile("run.script", GetParam().script);
    const Stepped s = runByFrames(o);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(s.frames, GetParam().frames) << s.result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptDriverLength,
    ::testing::Values(ScriptLength{"Empty", "", 0}, ScriptLength{"NoWait", "hits 1\n", 0},
                      ScriptLength{"OneWait", "wait 0.5\n", 30},
                      ScriptLength{"WaitsAddUp", "wait 0.25\nhits 1\nwait 0.25\n", 30},
                      ScriptLength{"ZeroWait", "wait 0\nwait 0.1\n", 6},
                      ScriptLength{"QuitEndsIt", "wait 0.5\nquit\nwait 1\n", 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayRunnerTest, AnIdleRunLastsItsSeconds) {
    PlayOptions o = options();
    o.level = 1;
    o.idleSeconds = 0.5;
    const Stepped s = runByFrames(o);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(s.frames, 30u);
}

// The monkey gets one frame after its last to let go of what it holds.
TEST_F(PlayRunnerTest, ASoakRunsItsFramesAndOneToLetGo) {
    PlayOptions o = options();
    o.soakFrames = 120;
    const Stepped s = runByFrames(o);
    ASSERT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_EQ(s.frames, 121u);
    EXPECT_NE(s.result.out.find("soak: 120 frames, "), std::string::npos) << s.result.out;
}

TEST_F(PlayRunnerTest, ARunThatCannotBePlannedNeverStarts) {
    PlayOptions o = options();
    o.script = path("missing.script");
    std::ostringstream out, err;
    int status = 0;
    EXPECT_EQ(PlayRunner::start(o, out, err, status), nullptr);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("it does not exist"), std::string::npos) << err.str();
}
