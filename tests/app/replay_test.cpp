/*
 * Checks that a replay survives being written and read back, and that a damaged or out-of-range
 * one is refused with a reason. The tests share one sample, turned into text by writeReplay; the
 * refusal tests alter that text or its header values, and readReplay must then return nothing and
 * fill the error string. The edits search for pieces such as "F41" or "levels 2-5", so they depend
 * on the sample's values and on the written format.
 */
#include "app/replay.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>

using engine::InputEvent;
using pondrage::readReplay;
using pondrage::ReplayFile;
using pondrage::writeReplay;

namespace {

// Seven inputs in frame order, with frames 12 and 41 used twice, names with spaces, and fractions
// such as 0.1f that have no exact binary value and so reveal digits lost in the text. The cases
// below rely on the count of seven, on frames 40 and 41 and on levels 2-5.
ReplayFile sample() {
    ReplayFile r;
    r.contentHash = 0x3f2a9c0d11e4b7a5ull;
    r.seed = 7;
    r.firstLevel = 2;
    r.lastLevel = 5;
    r.events = {
        {12, engine::InputEvent::Kind::Axis, "Vertical", 0.1f},
        {12, engine::InputEvent::Kind::Hold, "Gas", 1.0f},
        {40, engine::InputEvent::Kind::Axis, "Horizontal", -0.333333343f},
        {41, engine::InputEvent::Kind::Release, "Gas", 0.0f},
        {41, engine::InputEvent::Kind::Down, "Canvas/Controls/Run", 0.0f},
        {90, engine::InputEvent::Kind::Up, "Canvas/Controls/Run", 0.0f},
        {300, engine::InputEvent::Kind::Press, "GamePlay Canvas/Level Complete/Continue", 0.0f}};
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

// One way to spoil a good file; apply is a plain function pointer, so its lambdas cannot capture.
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

// The changed value keeps its 12 characters and its line, so the count still fits and the checksum
// has to catch it. The dropped line leaves six inputs against an end line of 7, and that count is
// the reason expected even though the bytes changed too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayDamaged,
    ::testing::Values(
        Damage{"Truncated", [](std::string s) { return s.substr(0, s.find("F41")); }, "truncated"},
        Damage{"ValueChanged",
               [](std::string s) { return s.replace(s.find("Vertical 0.1"), 12, "Vertical 0.2"); },
               "checksum mismatch"},
        Damage{"LineDropped",
               [](std::string s) {
                   // The first F41 line is the release of Gas; the + 1 below takes its newline
                   // along, so no blank line remains.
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

// Header values a re-signed (checksum-correct) file may carry; each is refused with its reason,
// as the command line would refuse the same run.
struct BadHeader {
    const char* name;
    const char* levels; ///< the levels line's value
    std::uint64_t frames;
    const char* error;
};

class ReplayBadHeader : public ::testing::TestWithParam<BadHeader> {};

TEST_P(ReplayBadHeader, IsRefusedWithTheReason) {
    std::ostringstream out;
    ReplayFile r = sample();
    r.frames = GetParam().frames;
    writeReplay(out, r);
    std::string text = out.str();
    const auto at = text.find("levels 2-5");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, std::string("levels ") + GetParam().levels);
    // Re-sign it, as a hand-edited file would be: only the header rules can refuse it.
    text = text.substr(0, text.find("end "));
    // 64-bit FNV-1a over everything before the end line, wrapping modulo 2^64. The bytes are read
    // as unsigned so that one above 0x7F is not sign-extended into the high bits.
    std::uint64_t sum = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        sum ^= c;
        sum *= 0x100000001b3ull;
    }
    char end[64];
    std::snprintf(end, sizeof end, "end 5 %016llx\n", static_cast<unsigned long long>(sum));
    std::istringstream in(text + end);
    std::string error;
    EXPECT_FALSE(readReplay(in, error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// In 1-8 only the last level is out of range. The frame counts tried are the largest 64-bit value
// and one past the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayBadHeader,
    ::testing::Values(
        BadHeader{"Backwards", "6-1", 400, "levels 6-1 is not a range from 1 to 7"},
        BadHeader{"NegativeLast", "1--5", 400, "levels 1--5 is not a range from 1 to 7"},
        BadHeader{"LevelZero", "0-0", 400, "levels 0-0 is not a range from 1 to 7"},
        BadHeader{"BeyondTheGame", "99-99", 400, "levels 99-99 is not a range from 1 to 7"},
        BadHeader{"LastPastTheGame", "1-8", 400, "levels 1-8 is not a range from 1 to 7"},
        BadHeader{"FramesNeverEnding", "2-5", 18446744073709551615ull,
                  "is more than a day (5184000 frames)"},
        BadHeader{"FramesJustPastADay", "2-5", 5184001, "is more than a day"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limits themselves are allowed: levels 1-7 and exactly 5184000 frames pass, where 1-8 and
// 5184001 are refused.
TEST(Replay, WholeGameAndADayOfFramesAreAccepted) {
    ReplayFile r = sample();
    r.firstLevel = 1;
    r.lastLevel = 7;
    r.frames = 5184000;
    std::ostringstream out;
    writeReplay(out, r);
    std::istringstream in(out.str());
    std::string error;
    const auto read = readReplay(in, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->lastLevel, 7);
    EXPECT_EQ(read->frames, 5184000u);
}

TEST(Replay, OverlongLineIsRefusedWithoutReadingOn) {
    std::string text = written();
    // Frame 20 fits between 12 and 40, so the order gives no cause for refusal. The line has 10009
    // characters, and its length must be the reason given although the checksum no longer fits
    // either.
    text.insert(text.find("F40"), "F20 hold " + std::string(10000, 'G') + "\n");
    std::istringstream in(text);
    std::string error;
    EXPECT_FALSE(readReplay(in, error));
    EXPECT_NE(error.find("longer than 4096 characters"), std::string::npos) << error;
}
