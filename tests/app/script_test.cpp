/*
 * Checks the parser that turns a play script, one command a line, into an ordered list of commands
 * carrying a kind, a line number and the name or number the kind needs. Every test hands
 * parseScript a stream and a ScriptError. A good script gives a value whose commands are then
 * compared; a bad one gives an empty result, and the error holds the line where parsing stopped
 * and the reason. Most refusals sit in one table, and the tests after it take the limits on
 * waiting, line length and total size.
 */
#include "app/script.h"

#include <gtest/gtest.h>
#include <sstream>

using pondrage::parseScript;
using pondrage::ScriptCommand;
using pondrage::ScriptError;

TEST(PlayScript, ParsesEveryCommand) {
    // Eleven lines give nine commands: the comment line and the blank line give none. The spaces
    // after the pause button's path and the comment after `hits 2` must be dropped too.
    std::istringstream in("# level 1\n"
                          "wait 2.5\n"
                          "press GamePlay Canvas/Pause Button  \n"
                          "\n"
                          "hits 2   # two barrels\n"
                          "axis Vertical -0.5\n"
                          "hold Gas\n"
                          "release Gas\n"
                          "down Canvas/Controls/Run Button\n"
                          "up Canvas/Controls/Run Button\n"
                          "quit\n");
    ScriptError err;
    auto script = parseScript(in, err);
    // Asserted rather than expected, because the lines below dereference the result.
    ASSERT_TRUE(script) << err.reason;
    const auto& c = script->commands;
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Wait);
    EXPECT_DOUBLE_EQ(c[0].number, 2.5);
    EXPECT_EQ(c[1].kind, ScriptCommand::Kind::Press);
    EXPECT_EQ(c[1].name, "GamePlay Canvas/Pause Button");
    EXPECT_EQ(c[1].line, 3);
    EXPECT_EQ(c[2].kind, ScriptCommand::Kind::Hits);
    EXPECT_EQ(c[2].number, 2);
    EXPECT_EQ(c[3].kind, ScriptCommand::Kind::Axis);
    EXPECT_EQ(c[3].name, "Vertical");
    EXPECT_DOUBLE_EQ(c[3].number, -0.5);
    EXPECT_EQ(c[4].kind, ScriptCommand::Kind::Hold);
    EXPECT_EQ(c[5].kind, ScriptCommand::Kind::Release);
    EXPECT_EQ(c[6].kind, ScriptCommand::Kind::Down);
    EXPECT_EQ(c[6].name, "Canvas/Controls/Run Button");
    EXPECT_EQ(c[7].kind, ScriptCommand::Kind::Up);
    EXPECT_EQ(c[7].name, "Canvas/Controls/Run Button");
    EXPECT_EQ(c[8].kind, ScriptCommand::Kind::Quit);
}

TEST(PlayScript, AxisNamesMayHaveSpacesQuotedOrNot) {
    // An unquoted name runs up to the last word, which is the number: `Mouse ScrollWheel -0.1`
    // splits into "Mouse ScrollWheel" and -0.1. Quotes around a name do not become part of it.
    std::istringstream in("axis \"Mouse X\" 0.5\naxis Mouse ScrollWheel -0.1\n");
    ScriptError err;
    auto script = parseScript(in, err);
    ASSERT_TRUE(script) << err.reason;
    ASSERT_EQ(script->commands.size(), 2u);
    EXPECT_EQ(script->commands[0].name, "Mouse X");
    EXPECT_DOUBLE_EQ(script->commands[0].number, 0.5);
    EXPECT_EQ(script->commands[1].name, "Mouse ScrollWheel");
    EXPECT_DOUBLE_EQ(script->commands[1].number, -0.1);
}

TEST(PlayScript, AimTakesDegreesUpAndDown) {
    // 90 is the end of the range and still allowed; the table below has 91 refused.
    std::istringstream in("aim 30\naim -12.5\naim 90\n");
    ScriptError err;
    auto script = parseScript(in, err);
    ASSERT_TRUE(script) << err.reason;
    ASSERT_EQ(script->commands.size(), 3u);
    for (const auto& c : script->commands)
        EXPECT_EQ(c.kind, ScriptCommand::Kind::Aim);
    EXPECT_DOUBLE_EQ(script->commands[0].number, 30.0);
    EXPECT_DOUBLE_EQ(script->commands[1].number, -12.5);
    EXPECT_DOUBLE_EQ(script->commands[2].number, 90.0);
}

// `reason` is compared whole, not searched for, so a change of wording in the parser must be made
// here too.
struct BadLine {
    const char* name;
    std::string text;
    int line;
    std::string reason;
};

class PlayScriptBad : public ::testing::TestWithParam<BadLine> {};

TEST_P(PlayScriptBad, StopsWithLineAndReason) {
    std::istringstream in(GetParam().text);
    ScriptError err;
    EXPECT_FALSE(parseScript(in, err));
    EXPECT_EQ(err.line, GetParam().line);
    EXPECT_EQ(err.reason, GetParam().reason);
}

// One text answers a missing number, a unit, nan, inf and a number out of range, so the user reads
// the whole rule whichever part was broken.
const std::string kBadWait = "wait takes one number of seconds, from 0 to 86400 (a day)";
const std::string kBadAim = "aim takes one angle in degrees, from -90 to 90";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayScriptBad,
    ::testing::Values(
        BadLine{"Unknown", "wait 1\njump 3\n", 2, "unknown command \"jump\""},
        BadLine{"WaitWithoutNumber", "wait\n", 1, kBadWait},
        BadLine{"WaitNegative", "wait -1\n", 1, kBadWait},
        BadLine{"WaitWithUnit", "wait 1s\n", 1, kBadWait},
        BadLine{"WaitNan", "wait nan\n", 1, kBadWait},
        BadLine{"WaitInfinite", "wait inf\n", 1, kBadWait},
        // Frames of these would not fit an integer, or take hours of real time to run.
        BadLine{"WaitBeyondAnyInteger", "wait 1e300\n", 1, kBadWait},
        BadLine{"WaitOfDecades", "wait 2e9\n", 1, kBadWait},
        BadLine{"WaitsAddUpToMoreThanADay", "wait 86400\nwait 0.5\n", 2,
                "the script waits more than 86400 seconds (a day) in all"},
        BadLine{"HitsNotWhole", "\n\nhits 1.5\n", 3, "hits takes one whole number"},
        BadLine{"AxisWithoutValue", "axis Vertical\n", 1, "axis takes a name and a number"},
        BadLine{"AxisWithEmptyQuotes", "axis \"\" 1\n", 1, "axis takes a name and a number"},
        BadLine{"PressWithoutPath", "press\n", 1, "press takes an object path"},
        BadLine{"DownWithoutPath", "down\n", 1, "down takes an object path"},
        BadLine{"UpWithoutPath", "up   \n", 1, "up takes an object path"},
        BadLine{"PressWithControlBytes", "press Canvas/\x1b[2JPause\n", 1,
                "press takes an object path without control characters"},
        BadLine{"HoldWithoutName", "hold\n", 1, "hold takes one button name"},
        BadLine{"AimWithoutAngle", "aim\n", 1, kBadAim},
        BadLine{"AimPastStraightUp", "aim 91\n", 1, kBadAim},
        BadLine{"AimNan", "aim nan\n", 1, kBadAim},
        BadLine{"AimWithUnit", "aim 30deg\n", 1, kBadAim},
        BadLine{"QuitWithWords", "quit now\n", 1, "quit takes nothing"},
        // A bad token is quoted short and escaped, however long or raw it is.
        BadLine{"UnknownHugeToken", "wait 0\n" + std::string(900, 'x') + "\n", 2,
                "unknown command \"" + std::string(32, 'x') + "...\""},
        BadLine{"UnknownRawBytes", "\x89PNG\x1a\n", 1, "unknown command \"\\x89PNG\\x1a\""},
        BadLine{"LineTooLong", "press " + std::string(2000, 'a') + "\n", 1,
                "the line is longer than 1000 characters"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayScript, LongestAllowedWaitAndLineAreAccepted) {
    // The second line is exactly at the limit: "press " is 6 characters, the name 993 and the
    // carriage return 1, which makes 1000. The name checked below is without the carriage return,
    // so that is counted but not kept.
    std::istringstream in("wait 86400\npress " + std::string(993, 'a') + "\r\n");
    ScriptError err;
    const auto script = parseScript(in, err);
    ASSERT_TRUE(script) << err.reason;
    EXPECT_EQ(script->commands.at(1).name, std::string(993, 'a'));
}

// A stream without end and without newlines (what /dev/zero gives) stops at the line limit
// instead of growing without bound.
TEST(PlayScript, EndlessInputStopsAtTheLineLimit) {
    struct Zeros : std::streambuf {
        std::size_t served = 0;
        char block[4096] = {};
        // Called when the stream has used up the block. It offers the same zero bytes again and
        // never reports an end, so only the parser's own limit can stop the reading.
        int_type underflow() override {
            served += sizeof block;
            setg(block, block, block + sizeof block);
            // The block's first byte, as underflow must return. End of file is a negative value,
            // so 0 lets the stream go on.
            return 0;
        }
    } zeros;
    std::istream in(&zeros);
    ScriptError err;
    EXPECT_FALSE(parseScript(in, err));
    EXPECT_EQ(err.line, 1);
    EXPECT_EQ(err.reason, "the line is longer than 1000 characters");
    // The limit of 1000 characters falls within the first block of 4096 bytes; 8192 allows one
    // refill more.
    EXPECT_LE(zeros.served, 8192u);
}

TEST(PlayScript, ScriptLargerThanTheLimitIsRefused) {
    std::string text;
    // Each line is a valid command of 7 bytes, so the total size is the only ground for refusal.
    // With the limit at 1048576 the loop stops at 149797 lines, 1048579 bytes, just 3 over.
    while (text.size() <= pondrage::kMaxScriptBytes)
        text += "hits 1\n";
    std::istringstream in(text);
    ScriptError err;
    EXPECT_FALSE(parseScript(in, err));
    EXPECT_EQ(err.reason, "the script is longer than 1048576 bytes");
}
