#include "app/script.h"

#include <gtest/gtest.h>
#include <sstream>

using pondrage::parseScript;
using pondrage::ScriptCommand;
using pondrage::ScriptError;

TEST(PlayScript, ParsesEveryCommand) {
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

struct BadLine {
    const char* text;
    int line;
    const char* reason;
};

class PlayScriptBad : public ::testing::TestWithParam<BadLine> {};

TEST_P(PlayScriptBad, StopsWithLineAndReason) {
    std::istringstream in(GetParam().text);
    ScriptError err;
    EXPECT_FALSE(parseScript(in, err));
    EXPECT_EQ(err.line, GetParam().line);
    EXPECT_EQ(err.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayScriptBad,
    ::testing::Values(BadLine{"wait 1\njump 3\n", 2, "unknown command \"jump\""},
                      BadLine{"wait\n", 1, "wait takes one number of seconds, 0 or more"},
                      BadLine{"wait -1\n", 1, "wait takes one number of seconds, 0 or more"},
                      BadLine{"wait 1s\n", 1, "wait takes one number of seconds, 0 or more"},
                      BadLine{"wait nan\n", 1, "wait takes one number of seconds, 0 or more"},
                      BadLine{"\n\nhits 1.5\n", 3, "hits takes one whole number"},
                      BadLine{"axis Vertical\n", 1, "axis takes a name and a number"},
                      BadLine{"press\n", 1, "press takes an object path"},
                      BadLine{"down\n", 1, "down takes an object path"},
                      BadLine{"up   \n", 1, "up takes an object path"},
                      BadLine{"hold\n", 1, "hold takes one button name"},
                      BadLine{"quit now\n", 1, "quit takes nothing"}));
