// The command line refuses what a run cannot be, before anything starts: status 2 and one line
// saying what the option takes.

#include "app/cli.h"

#include <gtest/gtest.h>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one run returned and printed, the two streams kept apart so that a test can look for the
// reason in stderr alone.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line inside the test process with std::cout and std::cerr captured. The
// arguments come by value because the program name is put in front and argv points into these very
// strings, which must not move or die before the call returns.
CliResult runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "pondrage");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // Like the argv of main, the array ends in a null that the count leaves out: {"--help"} gives
    // a count of 2 and three pointers.
    argv.push_back(nullptr);
    std::ostringstream out, err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    CliResult r;
    r.status = pondrage::runCli(static_cast<int>(args.size()), argv.data());
    // The old buffers go back before out and err are destroyed; otherwise the global streams would
    // keep pointing at dead buffers.
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// One refused command line: name ends the test's name, args follow "play --headless", and error is
// a fragment that stderr must contain.
struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* error;
};

class CliRefuses : public ::testing::TestWithParam<Refused> {};

} // namespace

TEST_P(CliRefuses, WithStatusTwoAndTheReason) {
    std::vector<std::string> args = {"play", "--headless"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliResult r = runCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().error), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("scene"), std::string::npos) << r.out;
}

// Several cases sit just outside a limit: level 8 against 1 to 7, and 5184001 frames against a day
// of 5184000, which is 86400 seconds of 60 frames. The 20-digit seed is above
// 18446744073709551615, the largest unsigned 64-bit value. Names must be unique and free of spaces
// and dashes, since GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRefuses,
    ::testing::Values(
        Refused{"SeedNegative", {"--seed", "-1"}, "--seed takes a whole number from 0 to"},
        Refused{"SeedPast64Bits", {"--seed", "99999999999999999999"}, "--seed takes"},
        Refused{"SeedWord", {"--seed", "seven"}, "--seed takes"},
        Refused{"SecondsNan", {"--seconds", "nan"}, "--seconds takes a number of seconds"},
        Refused{"SecondsInfinite", {"--seconds", "inf"}, "--seconds takes"},
        Refused{"SecondsAbsurd", {"--seconds", "1e20"}, "not \"1e20\""},
        Refused{"SecondsNegative", {"--seconds", "-3"}, "--seconds takes"},
        Refused{"LevelPastTheGame", {"--level", "8"}, "--level takes a level from 1 to 7"},
        Refused{"LevelZero", {"--level", "0"}, "--level takes a level from 1 to 7"},
        Refused{"LevelsBackwards", {"--bot", "--levels", "6-1"}, "--levels takes A-B"},
        Refused{"LevelsNegative", {"--bot", "--levels", "1--5"}, "--levels takes A-B"},
        Refused{"LevelsPastTheGame", {"--bot", "--levels", "1-15"}, "--levels takes A-B"},
        Refused{"LevelsWithoutBot", {"--levels", "1-3"}, "--levels says which levels the bot"},
        Refused{"LevelWithBot", {"--bot", "--level", "2"}, "--level cannot be combined with --bot"},
        Refused{"LevelWithReplay",
                {"--replay", "x.replay", "--level", "2"},
                "--level cannot be combined with --replay"},
        Refused{"ReplayWithBot", {"--replay", "x.replay", "--bot"}, "leave out --bot"},
        Refused{"SoakOfNoFrames", {"--soak", "0"}, "--soak takes a number of frames from 1"},
        Refused{"SoakPastADay", {"--soak", "5184001"}, "--soak takes a number of frames"},
        Refused{"SoakWithBot", {"--soak", "100", "--bot"}, "--soak plays random inputs"},
        Refused{"EveryWithoutFrames", {"--every", "5"}, "--every says how often --frames-out"},
        Refused{"EveryZero", {"--frames-out", "f", "--every", "0"}, "--every"},
        Refused{"FramesAndScreenshot",
                {"--frames-out", "f", "--screenshot-at", "3", "--out", "x.png"},
                "--frames-out and --screenshot-at"},
        Refused{"UnknownOption", {"--speed", "9"}, "--speed"},
        Refused{"AdSdkUnknown",
                {"--ad-sdk", "fast"},
                "--ad-sdk takes ready, slow, no-fill or stuck, not \"fast\""},
        Refused{"AdSdkWithControlBytes", {"--ad-sdk", "ready\n\x1b[2J\a\r"}, "--ad-sdk takes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, HelpAndVersionEndWithStatusZero) {
    EXPECT_EQ(runCli({"--help"}).status, 0);
    const CliResult version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // The trailing space asks for something after the program name.
    EXPECT_NE(version.out.find("pondrage "), std::string::npos) << version.out;
}

TEST(Cli, PlayHelpNamesTheContentOption) {
    const CliResult r = runCli({"play", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--content"), std::string::npos) << r.out;
}

TEST(Cli, AnAdSdkModeIsNeverEchoedRaw) {
    // What a terminal would act on (a newline, ESC, BEL, CR) is shown escaped in the one line.
    const CliResult r = runCli({"play", "--headless", "--ad-sdk", "ready\n\x1b[2J\a\rx"});
    EXPECT_EQ(r.status, 2);
    // Needed before the next check: on empty output size() - 1 wraps to npos, which is also what
    // find returns, so the comparison would pass.
    ASSERT_FALSE(r.err.empty());
    // The first newline must be the last character, so the message is one complete line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    for (const char c : {'\x1b', '\a', '\r'})
        EXPECT_EQ(r.err.find(c), std::string::npos) << r.err;
}
