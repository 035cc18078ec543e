#include "app/replay.h"

#include <gtest/gtest.h>
#include <sstream>

using pondrage::InputEvent;
using pondrage::readReplay;
using pondrage::ReplayFile;
using pondrage::writeReplay;

namespace {

ReplayFile sample() {
    ReplayFile r;
    r.contentHash = 0x3f2a9c0d11e4b7a5ull;
    r.seed = 7;
    r.firstLevel = 2;
    r.lastLevel = 5;
    r.events = {{12, InputEvent::Kind::Axis, "Vertical", 0.1f},
                {12, InputEvent::Kind::Hold, "Gas", 1.0f},
                {40, InputEvent::Kind::Axis, "Horizontal", -0.333333343f},
                {41, InputEvent::Kind::Release, "Gas", 0.0f},
                {41, InputEvent::Kind::Down, "Canvas/Controls/Run", 0.0f},
                {90, InputEvent::Kind::Up, "Canvas/Controls/Run", 0.0f},
                {300, InputEvent::Kind::Press, "GamePlay Canvas/Level Complete/Continue", 0.0f}};
    r.frames = 400;
    return r;
}

std::string written() {
    std::ostringstream out;
    writeReplay(out, sample());
    return out.str();
}

} // namespace

TEST(Replay, RoundTripKeepsEveryInputExactly) {
    std::istringstream in(written());
    std::string error;
    auto r = readReplay(in, error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->contentHash, sample().contentHash);
    EXPECT_EQ(r->seed, 7u);
    EXPECT_EQ(r->firstLevel, 2);
    EXPECT_EQ(r->lastLevel, 5);
    EXPECT_EQ(r->events, sample().events); // floats compare bit-exactly
    EXPECT_EQ(r->frames, 400u);
}

struct Damage {
    const char* name;
    std::string (*apply)(std::string);
    const char* error;
};

class ReplayDamaged : public ::testing::TestWithParam<Damage> {};

TEST_P(ReplayDamaged, IsRefusedWithAReason) {
    std::istringstream in(GetParam().apply(written()));
    std::string error;
    EXPECT_FALSE(readReplay(in, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayDamaged,
    ::testing::Values(
        Damage{"Truncated", [](std::string s) { return s.substr(0, s.find("F41")); }, "truncated"},
        Damage{"ValueChanged",
               [](std::string s) { return s.replace(s.find("Vertical 0.1"), 12, "Vertical 0.2"); },
               "checksum mismatch"},
        Damage{"LineDropped",
               [](std::string s) {
                   const auto at = s.find("F41");
                   return s.erase(at, s.find('\n', at) - at + 1);
               },
               "end line says 7"},
        Damage{"NotAReplay", [](std::string) { return std::string("hello\n"); },
               "not a pondrage replay"},
        Damage{"Garbage", [](std::string s) { return s.replace(s.find("F40"), 3, "X40"); },
               "expected a frame"},
        Damage{"TrailingText", [](std::string s) { return s + "F500 hold Gas\n"; },
               "after the end line"}),
    [](const auto& info) { return std::string(info.param.name); });
