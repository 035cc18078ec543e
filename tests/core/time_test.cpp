// Game time: scale, frame durations, the clamp on long frames, and deterministic stepping.
#include "core_fixture.h"
#include "tests/support/test_engine.h"

#include <sstream>
#include <vector>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

// One parameter row: timeScale and realDelta go in, deltaTime and unscaledDeltaTime are the
// durations expected to come out of each frame, in seconds.
struct TimeCase {
    const char* name;
    float timeScale;
    float realDelta;
    float deltaTime;
    float unscaledDeltaTime;
};

class FrameDurations : public CoreTest, public ::testing::WithParamInterface<TimeCase> {};

} // namespace

TEST_P(FrameDurations, GameAndRealDurationOfAFrame) {
    const TimeCase& c = GetParam();
    engine.time().timeScale = c.timeScale;
    // Three equal frames rather than one, so that the totals checked below can be told apart from
    // the duration of the last frame.
    frames(3, c.realDelta);
    EXPECT_FLOAT_EQ(engine.time().deltaTime, c.deltaTime);
    EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime, c.unscaledDeltaTime);
    // The totals must add up the durations as clamped: with "LongFrameClamped" 6 s are fed in, yet
    // both clocks stand at 3 * 1/3 = 1 s.
    EXPECT_NEAR(engine.time().time, 3.0 * c.deltaTime, 1e-6);
    EXPECT_NEAR(engine.time().unscaledTime, 3.0 * c.unscaledDeltaTime, 1e-6);
    EXPECT_EQ(engine.time().frameCount, 3u);
}

// Game duration is the clamped real duration times the scale, as in "SlowMotion": 0.04 * 0.25 =
// 0.01. Freezing stops game time but not real time, and the clamp still cuts the real duration of
// a frozen frame.
INSTANTIATE_TEST_SUITE_P(
    Core, FrameDurations,
    ::testing::Values(TimeCase{"Running", 1.0f, 0.02f, 0.02f, 0.02f},
                      TimeCase{"Frozen", 0.0f, 0.02f, 0.0f, 0.02f},
                      TimeCase{"SlowMotion", 0.25f, 0.04f, 0.01f, 0.04f},
                      TimeCase{"Fast", 2.0f, 0.02f, 0.04f, 0.02f},
                      TimeCase{"LongFrameClamped", 1.0f, 2.0f, 1.0f / 3.0f, 1.0f / 3.0f},
                      TimeCase{"LongFrozenFrameClamped", 0.0f, 2.0f, 0.0f, 1.0f / 3.0f},
                      TimeCase{"NegativeIsZero", 1.0f, -0.5f, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Drawing blends physics poses by how far the clock is past the last fixed step (0.02 s here).
struct FractionCase {
    const char* name;
    // Each frame carries its own scale, so a case can freeze the clock partway through.
    struct Frame {
        float realDelta;
        float timeScale;
    };
    std::vector<Frame> frames;
    // Expected share in steps, not seconds: 0.015 s past a 0.02 s step is 0.75.
    float fraction;
};

class StepFraction : public CoreTest, public ::testing::WithParamInterface<FractionCase> {};

} // namespace

TEST_P(StepFraction, IsTheClocksShareOfAStepPastTheLastOne) {
    for (const FractionCase::Frame& f : GetParam().frames) {
        // The scale is set before the tick so that it already counts for this frame.
        engine.time().timeScale = f.timeScale;
        engine.tick(f.realDelta);
    }
    // Dividing by a 0.02 s step enlarges rounding errors fifty times, hence the wider tolerance. A
    // clock that ended a hair short of a whole step would read close to 1 and fail the cases that
    // expect 0.
    EXPECT_NEAR(engine.time().fixedStepFraction, GetParam().fraction, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Core, StepFraction,
    ::testing::Values(
        FractionCase{"NoFrameYet", {}, 0.0f},
        FractionCase{"OneAndAHalfSteps", {{0.03f, 1.0f}}, 0.5f},
        FractionCase{"AQuarterStep", {{0.005f, 1.0f}}, 0.25f},
        FractionCase{"ExactlyOnAStep", {{0.02f, 1.0f}}, 0.0f},
        FractionCase{"TwoHalvesMakeAStep", {{0.01f, 1.0f}, {0.01f, 1.0f}}, 0.0f},
        // The headless clock: frames of a sixtieth cycle through sixths of a step.
        FractionCase{"FiveSixtieths", std::vector<FractionCase::Frame>(5, {1.0f / 60.0f, 1.0f}),
                     1.0f / 6.0f},
        FractionCase{"SixSixtieths", std::vector<FractionCase::Frame>(6, {1.0f / 60.0f, 1.0f}),
                     0.0f},
        FractionCase{"SlowMotion", {{0.03f, 0.5f}}, 0.75f},
        FractionCase{"HoldsWhileFrozen", {{0.03f, 1.0f}, {0.05f, 0.0f}, {0.05f, 0.0f}}, 0.5f},
        // Clamped to a third of a second: 16 steps and two thirds.
        FractionCase{"LongFrameClamped", {{2.0f, 1.0f}}, 2.0f / 3.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, ComponentsReadTheFramesDurationInUpdate) {
    Probe* p = nullptr;
    std::vector<float> seen;
    addScene("Level", [&](engine::Scene& s) {
        p = &probe(s, "P");
        p->onUpdate = [&seen](Probe& self) { seen.push_back(self.engine().time().deltaTime); };
    });
    // Loading adds no entry to seen: the three values expected below belong to the three ticks.
    engine.loadSceneNow("Level");
    engine.tick(0.02f);
    engine.time().timeScale = 0.0f;
    engine.tick(0.02f);
    engine.time().timeScale = 1.0f;
    engine.tick(0.03f);
    // Exact comparison works because a scale of 1 leaves a float unchanged. The 0.0 in the middle
    // shows that onUpdate still runs in a frozen frame.
    EXPECT_EQ(seen, (std::vector<float>{0.02f, 0.0f, 0.03f}));
}

TEST_F(CoreTest, MaximumFrameDurationIsConfigurable) {
    engine::EngineConfig config;
    config.maximumDeltaTime = 0.1f;
    // The limit is handed over at construction, so this test builds its own engine instead of
    // using the fixture's.
    test_support::TestEngine e(config);
    e.tick(1.0f);
    EXPECT_FLOAT_EQ(e.time().deltaTime, 0.1f);
}

TEST_F(CoreTest, SixtyFramesOfTheDefaultStepAreOneSecond) {
    // Declared before the sink, so the stream is destroyed after it.
    std::ostringstream out;
    engine::StreamSink trace(engine.log(), out);
    frames(60);
    EXPECT_NEAR(engine.time().unscaledTime, 1.0, 1e-6);
    EXPECT_NEAR(engine.time().time, 1.0, 1e-6);
    engine.log().info("tick");
    // Comparing the whole output also proves that the sixty frames wrote nothing of their own. The
    // prefix holds the frame count and the game time.
    EXPECT_EQ(out.str(), "F60 T1.000 log tick\n");
}

namespace {

/// A small scene whose trace depends on everything the frame loop does.
std::string runTrace(int frames) {
    // A fresh engine for each run, so no clock, timer or scene carries over from the last one.
    test_support::TestEngine e;
    std::ostringstream out;
    engine::StreamSink trace(e.log(), out);
    e.scenes().add("Level", [](engine::Scene& s, std::vector<std::string>&) {
        Probe& p = s.createObject("Blinker").addComponent<Probe>();
        p.onStart = [](Probe& self) { self.invoke("ping", 0.3f); };
        p.onPingAction = [](Probe& self) {
            self.log("blink " + std::to_string(self.pings));
            // Each ping arms the next, so the blinking goes on by itself while setActive flips the
            // object on and off.
            self.invoke("ping", 0.3f);
            self.object().setActive(!self.object().activeSelf());
        };
        p.onFixed = [](Probe& self) {
            // Past half a second of fixed time the game drops to half speed, so a 0.3 s wait takes
            // 36 frames instead of 18. The test on timeScale leaves a frozen clock frozen.
            if (self.engine().time().fixedTime > 0.5 && self.engine().time().timeScale > 0.0f)
                self.engine().time().timeScale = 0.5f;
        };
        return true;
    });
    e.loadSceneNow("Level");
    for (int i = 0; i < frames; ++i)
        e.tick(kFrame);
    return out.str();
}

} // namespace

TEST(CoreDeterminism, SameFramesGiveTheSameTrace) {
    const std::string a = runTrace(240);
    const std::string b = runTrace(240);
    // Two empty traces would be equal too, so the checks below pin down lines that must be there.
    EXPECT_EQ(a, b);
    // Frame 1 at 1/60 s, and the blink 0.3 s of game time after it.
    EXPECT_EQ(a.rfind("F0 T0.000 scene load Level\n", 0), 0u) << a;
    // 1/60 + 0.3 = 0.3167 s, which is 19 frames of a sixtieth.
    EXPECT_NE(a.find("F19 T0.317 log blink 1\n"), std::string::npos) << a;
}
