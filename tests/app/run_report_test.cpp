// The run's last word: the summary and soak lines, the outputs it lost, and the exit status the
// scripts and CI read. Each case is one way a run can end.

#include "app/run_report.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

using pondrage::RunReport;
using pondrage::SoakReport;

namespace {

// One row of the table below: the report is finished once, its status is compared exactly, and the
// two strings are searched for inside what was written.
struct Ending {
    const char* name;
    RunReport report;
    int status;
    const char* outHas; ///< "" when nothing in particular
    const char* errHas; ///< "" for an empty error stream
};

// A run over levels 1 to 3, with the given ones completed or failed. The 120 game seconds over 2
// real seconds are what give "speed 60x" in the summary line.
RunReport levels(std::vector<int> completed, std::vector<int> failed = {}) {
    RunReport r;
    r.playsLevels = true;
    r.firstLevel = 1;
    r.lastLevel = 3;
    r.completed = std::move(completed);
    r.failed = std::move(failed);
    r.gameSeconds = 120.0;
    r.realSeconds = 2.0;
    return r;
}

// Takes the report by value, so a case can wrap levels(...) and add the loss to its own copy. The
// two OutputLost cases differ only in `fails`: with true the status is 1 though all levels were
// completed, with false it stays 0.
RunReport lost(RunReport r, bool fails) {
    r.lose("the preferences could not be saved to /x/p.json", fails);
    return r;
}

// Level 2 is in both failed and botFailed, and level 3 in the bot's list alone, so "failed 2,3"
// comes out only if the lists are merged without repeats.
RunReport gaveUp() {
    RunReport r = levels({1}, {2});
    r.botReason = "gave up on level 2 after 300 s";
    r.botFailed = {2, 3};
    return r;
}

// End and peak get one figure, so what varies is the growth since memory settled: 100 to 110 MiB
// passes, 100 to 200 MiB fails.
RunReport soak(std::uint64_t errors, std::uint64_t settled, std::uint64_t end) {
    RunReport r;
    SoakReport s;
    s.frames = 500;
    s.actions = 40;
    s.errors = errors;
    s.settledBytes = settled;
    s.endBytes = s.peakBytes = end;
    r.soak = s;
    return r;
}

// The problem text is set even when the picture was written. PictureWritten wants an empty error
// stream, so it also shows that the text is told only on failure.
RunReport screenshot(bool written, RunReport r = {}) {
    r.screenshotRun = true;
    r.screenshotWritten = written;
    r.screenshotProblem = "the run ended before frame 90";
    return r;
}

class RunEnding : public ::testing::TestWithParam<Ending> {};

} // namespace

TEST_P(RunEnding, TellsItAndGivesItsStatus) {
    RunReport report = GetParam().report;
    std::ostringstream out, err;
    EXPECT_EQ(report.finish(out, err), GetParam().status) << out.str() << err.str();
    EXPECT_NE(out.str().find(GetParam().outHas), std::string::npos) << out.str();
    // An empty string is found in any text, so an empty errHas needs the exact comparison; a
    // search would pass whatever was written.
    if (*GetParam().errHas)
        EXPECT_NE(err.str().find(GetParam().errHas), std::string::npos) << err.str();
    else
        EXPECT_EQ(err.str(), "");
}

// GoogleTest takes each case's name from the lambda at the end, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunEnding,
    ::testing::Values(
        Ending{"EveryLevelCompleted", levels({1, 2, 3}), 0,
               "summary: completed 1,2,3; failed none; game seconds 120.0; real seconds 2.0; "
               "speed 60x\n",
               ""},
        Ending{"ALevelShort", levels({1, 3}, {2}), 1, "completed 1,3; failed 2;", ""},
        // The bot's own give-ups join the game's failures, each level named once.
        Ending{"BotGaveUp", gaveUp(), 1, "completed 1; failed 2,3;",
               "play: gave up on level 2 after 300 s\n"},
        Ending{"OutputLostFailsACompleteRun", lost(levels({1, 2, 3}), true), 1, "completed 1,2,3",
               "play: the preferences could not be saved to /x/p.json\n"},
        Ending{"OutputLostInAWindowIsToldOnly", lost(levels({1, 2, 3}), false), 0,
               "completed 1,2,3", "could not be saved"},
        Ending{"IdleRunSaysNothing", RunReport{}, 0, "", ""},
        Ending{"CleanSoak", soak(0, 100u << 20, 110u << 20), 0,
               "soak: 500 frames, 40 inputs, 0 error lines; memory 100.0 MiB settled, 110.0 MiB "
               "at the end, 110.0 MiB at the peak\n",
               ""},
        Ending{"SoakWithErrorLines", soak(3, 100u << 20, 100u << 20), 1, "3 error lines",
               "the soak run wrote 3 error lines"},
        Ending{"SoakWhoseMemoryGrew", soak(0, 100u << 20, 200u << 20), 1, "soak: 500 frames",
               "memory kept growing"},
        Ending{"PictureWritten", screenshot(true), 0, "", ""},
        Ending{"PictureNotWritten", screenshot(false), 1, "",
               "play: the run ended before frame 90\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With all three levels completed this run would otherwise end with 0, as EveryLevelCompleted
// does; the 1 comes from the state of the stream alone.
TEST(RunReport, TraceThatCannotBeWrittenFailsTheRun) {
    RunReport report = levels({1, 2, 3});
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(report.finish(out, err), 1);
    EXPECT_NE(err.str().find("the trace could not be written"), std::string::npos) << err.str();
}

TEST(RunReport, APictureRunIsJudgedByItsPictureAlone) {
    // No level is completed, so judged by its levels this run would have fallen short.
    RunReport report = screenshot(true, levels({}));
    std::ostringstream out, err;
    EXPECT_EQ(report.finish(out, err), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}
