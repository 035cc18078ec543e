// The log and the trace: line format, clock stamps, sinks and channels.
#include "core_fixture.h"
#include "tests/support/param_name.h"

#include <sstream>

using coretest::CoreTest;
using coretest::kFrame;

namespace {

// One record's four fields and the exact line they must produce, so each case pins the spacing and
// the rounding as well as the order.
struct FormatCase {
    std::uint64_t frame;
    double time;
    const char* channel;
    const char* text;
    const char* line;
};

class TraceFormat : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(TraceFormat, FrameTimeChannelText) {
    const FormatCase& c = GetParam();
    // The braces fill the record by position: frame, time, channel, text.
    EXPECT_EQ(engine::Log::formatLine({c.frame, c.time, c.channel, c.text}), c.line);
}

// Time is rounded to three decimals, so 1.0166667 becomes 1.017 and 0.1234 becomes 0.123. An empty
// text still leaves the space after the channel, and quotes are written unescaped.
INSTANTIATE_TEST_SUITE_P(
    Core, TraceFormat,
    ::testing::Values(FormatCase{12, 0.2, "log", "hit1", "F12 T0.200 log hit1"},
                      FormatCase{0, 0.0, "scene", "load Loading", "F0 T0.000 scene load Loading"},
                      FormatCase{61, 1.0166667, "log", "DP Complete", "F61 T1.017 log DP Complete"},
                      FormatCase{7, 0.1234, "prefs", "set unlockedLevels=2",
                                 "F7 T0.123 prefs set unlockedLevels=2"},
                      FormatCase{36000, 600.0, "app", "quit", "F36000 T600.000 app quit"},
                      FormatCase{3, 0.05, "log", "", "F3 T0.050 log "},
                      FormatCase{3, 0.05, "log", "hitcount: 2 \"x\"",
                                 "F3 T0.050 log hitcount: 2 \"x\""}),
    [](const auto& info) { return test_support::paramName(info.param.line); });

TEST_F(CoreTest, TraceTimeIsTheUnscaledClockAndGoesOnWhileFrozen) {
    // Declared before the sink that writes to it, so the stream is destroyed after the sink.
    std::ostringstream out;
    engine::StreamSink trace(engine.log(), out);
    engine.time().timeScale = 0.0f;
    frames(2);
    engine.log().info("paused");
    frames(58);
    engine.log().info("still paused");
    // The stamps come from real time: 2/60 is 0.033 and 60/60 is 1.000, though the scaled clock
    // below has not moved from zero.
    EXPECT_EQ(out.str(), "F2 T0.033 log paused\nF60 T1.000 log still paused\n");
    EXPECT_EQ(engine.time().time, 0.0);
}

TEST_F(CoreTest, ComponentLogLinesAreVerbatimOnTheLogChannel) {
    addScene("Level", [&](engine::Scene& s) {
        coretest::Probe& p = probe(s, "P");
        p.onStart = [](coretest::Probe& self) {
            self.log("InterstitialOnAdReadyEvent With AdInfo ");
        };
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    // The trailing space must survive, since the text is passed on without trimming.
    EXPECT_EQ(sink.texts("log"),
              (std::vector<std::string>{"InterstitialOnAdReadyEvent With AdInfo "}));
    // The stamp is 1 because start() runs inside the first tick, after the frame counter has
    // moved.
    EXPECT_EQ(sink.lines().back().frame, 1u);
}

TEST(CoreLog, EverySinkGetsEveryRecordUntilRemoved) {
    engine::Log log;
    std::ostringstream a;
    // Held by pointer so it can be destroyed halfway through; its destructor is what takes it off
    // the log's list, and the second record then reaches only the other sink.
    auto first = std::make_unique<engine::StreamSink>(log, a);
    engine::MemorySink second(log);
    log.write("ui", "text A \"1\"");
    first.reset();
    log.write("ui", "text A \"2\"");
    // Without a clock every record is stamped frame 0, time 0.
    EXPECT_EQ(a.str(), "F0 T0.000 ui text A \"1\"\n");
    EXPECT_EQ(second.texts("ui"), (std::vector<std::string>{"text A \"1\"", "text A \"2\""}));
    EXPECT_EQ(second.indexOf("ui", "text A \"2\""), 1);
    // The last argument is where the search begins. The text stands at index 0, so a search from 1
    // misses it and gives -1.
    EXPECT_EQ(second.indexOf("ui", "text A \"1\"", 1), -1);
    EXPECT_TRUE(second.has("ui", "text A \"1\""));
    EXPECT_FALSE(second.has("log", "text A \"1\""));
}

TEST(CoreLog, SwitchedOffChannelsWriteNothing) {
    engine::Log log;
    engine::MemorySink sink(log);
    log.setChannelEnabled("ui", false);
    // A record written while its channel is off is dropped, not held back: switching the channel
    // on again later does not bring it out. The log channel is unaffected, so two records remain.
    log.write("ui", "active Canvas false");
    log.info("hit1");
    EXPECT_FALSE(log.channelEnabled("ui"));
    EXPECT_TRUE(log.channelEnabled("log"));
    log.setChannelEnabled("ui", true);
    log.write("ui", "active Canvas true");
    ASSERT_EQ(sink.lines().size(), 2u);
    EXPECT_EQ(sink.lines()[0].channel, "log");
    EXPECT_EQ(sink.lines()[1].text, "active Canvas true");
}

// The level is kept only as the channel name, so switching off "warn" or "error" by channel also
// silences that level.
TEST(CoreLog, LevelsHaveTheirOwnChannels) {
    engine::Log log;
    engine::MemorySink sink(log);
    log.info("a");
    log.warning("b");
    log.error("c");
    ASSERT_EQ(sink.lines().size(), 3u);
    EXPECT_EQ(sink.lines()[0].channel, "log");
    EXPECT_EQ(sink.lines()[1].channel, "warn");
    EXPECT_EQ(sink.lines()[2].channel, "error");
}
