// Delayed calls by method name: scheduling, firing order, freezing and dropping.
#include "core_fixture.h"

#include <limits>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

// Two probes in one scene schedule calls on themselves, and the shared journal shows which ran and
// in what order. SetUp has already run one frame, so a test begins at frame 1 with 1/60 s of game
// time gone, and expected frame numbers include that frame. The probes belong to "Level", so once
// "Next" is loaded the tests look at the journal or the pending count and no longer at p and
// other.
class DelayedCalls : public CoreTest {
protected:
    Probe* p = nullptr;
    Probe* other = nullptr;

    void SetUp() override {
        addScene("Level", [this](engine::Scene& s) {
            p = &probe(s, "P");
            other = &probe(s, "Other");
        });
        addScene("Next", [](engine::Scene&) {});
        engine.loadSceneNow("Level");
        engine.tick(kFrame);
        // Drops what the load and the first frame noted, so that counts and whole-journal
        // comparisons see just what the test itself causes.
        journal.clear();
    }

    /// The frame in which `entry` was first journaled, running up to `limit` frames.
    int frameOf(const std::string& entry, int limit = 400) {
        // Ticks before it looks, so an entry already in the journal would be reported one frame
        // late. The result is the engine's absolute frame number, not the number of ticks made
        // here, and -1 if the limit runs out.
        for (int i = 0; i < limit; ++i) {
            engine.tick(kFrame);
            if (count(entry) > 0) return static_cast<int>(engine.time().frameCount);
        }
        return -1;
    }
};

} // namespace

TEST_F(DelayedCalls, RunsAfterItsDelayInGameSeconds) {
    // Scheduled at the end of frame 1 (t = 1/60): due at 1/60 + 1, which frame 61 reaches.
    EXPECT_TRUE(p->invoke("ping", 1.0f));
    EXPECT_EQ(frameOf("P:ping"), 61);
}

TEST_F(DelayedCalls, DelayCountsGameTimeNotRealTime) {
    engine.time().timeScale = 0.5f;
    p->invoke("ping", 1.0f);
    // At half speed 1 s of game time takes 120 frames, counted from frame 1.
    EXPECT_EQ(frameOf("P:ping"), 121);
}

TEST_F(DelayedCalls, EachSchedulingIsASeparateCall) {
    p->invoke("ping", 0.5f);
    p->invoke("ping", 0.5f);
    p->invoke("ping", 1.0f);
    EXPECT_EQ(engine.pendingCallCount(), 3u);
    // 40 frames are 0.67 s, past both half-second calls but short of the 1 s one; 80 frames pass
    // that too.
    frames(40);
    EXPECT_EQ(p->pings, 2);
    frames(40);
    EXPECT_EQ(p->pings, 3);
    EXPECT_EQ(engine.pendingCallCount(), 0u);
}

TEST_F(DelayedCalls, RunsAfterItsObjectWasDeactivatedAndMayScheduleMore) {
    // A blinker switches itself off, and the chain of calls keeps it cycling.
    p->onPingAction = [](Probe& self) {
        // The counter goes up before this action runs, so the fourth ping sees 4 and ends the
        // chain.
        if (self.pings < 4) self.invoke("ping", 0.1f);
    };
    p->invoke("ping", 0.1f);
    p->object().setActive(false);
    frames(60);
    EXPECT_EQ(p->pings, 4);
    EXPECT_FALSE(p->isLive());
    EXPECT_EQ(count("P:update"), 0);
}

TEST_F(DelayedCalls, RunsAfterItsComponentWasDisabled) {
    p->invoke("ping", 0.1f);
    p->setEnabled(false);
    frames(10);
    EXPECT_EQ(p->pings, 1);
}

TEST_F(DelayedCalls, FrozenTimeHoldsThemAndResumesThem) {
    p->invoke("ping", 0.5f);
    frames(15); // 0.25 s of the delay gone
    engine.time().timeScale = 0.0f;
    // Frames are still counted while time stands still: 1 + 15 + 600 gives the 616 used below.
    frames(600);
    EXPECT_EQ(p->pings, 0);
    engine.time().timeScale = 1.0f;
    // 0.25 s (15 frames) were left when the game froze.
    EXPECT_EQ(frameOf("P:ping"), 616 + 15);
}

TEST_F(DelayedCalls, CallScheduledWhileFrozenWaitsForTheUnfreeze) {
    engine.time().timeScale = 0.0f;
    p->invoke("ping", 0.0f);
    p->invoke("pong", 0.1f);
    frames(5);
    // A zero delay is due at once, even frozen; a positive one waits for game time.
    EXPECT_EQ(count("P:ping"), 1);
    EXPECT_EQ(count("P:pong"), 0);
    engine.time().timeScale = 1.0f;
    // 0.1 s is 6 frames; the seventh leaves room for rounding.
    frames(7);
    EXPECT_EQ(count("P:pong"), 1);
}

TEST_F(DelayedCalls, SceneUnloadDropsThem) {
    p->invoke("ping", 0.1f);
    other->invoke("ping", 0.2f);
    engine.loadSceneNow("Next");
    frames(60);
    EXPECT_EQ(count("P:ping"), 0);
    EXPECT_EQ(count("Other:ping"), 0);
}

TEST_F(DelayedCalls, DestroyingTheObjectDropsItsCallsOnly) {
    p->invoke("ping", 0.1f);
    other->invoke("ping", 0.1f);
    p->object().destroy();
    frames(30);
    EXPECT_EQ(count("P:ping"), 0);
    EXPECT_EQ(count("Other:ping"), 1);
}

TEST_F(DelayedCalls, CancelDropsOnlyThatComponentsCalls) {
    p->invoke("ping", 0.1f);
    p->invoke("pong", 0.2f);
    other->invoke("ping", 0.1f);
    p->cancelInvokes();
    frames(30);
    // The filter ":p" matches ping and pong of either probe, so the exact list also proves that
    // both of P's calls are gone.
    EXPECT_EQ(only(":p"), (coretest::Journal{"Other:ping"}));
}

TEST_F(DelayedCalls, SameFrameCallsRunInDueTimeThenSchedulingOrder) {
    p->invoke("say", 0.05f, std::string("d"));
    other->invoke("say", 0.03f, std::string("a"));
    p->invoke("say", 0.03f, std::string("b"));
    other->invoke("say", 0.04f, std::string("c"));
    p->invoke("say", 0.03f, std::string("b2"));
    // One long tick makes all five calls due in the same frame. The three at 0.03 s tie and keep
    // their scheduling order across both components, then come 0.04 and 0.05.
    engine.tick(0.1f);
    EXPECT_EQ(only(":say"), (coretest::Journal{"Other:say(a)", "P:say(b)", "P:say(b2)",
                                               "Other:say(c)", "P:say(d)"}));
}

TEST_F(DelayedCalls, CallsScheduledWhileCallsRunWaitForALaterFrame) {
    // The pong is already due when it is scheduled, yet must wait for the next frame; otherwise a
    // call that reschedules itself with no delay could keep one frame from ending.
    p->onPingAction = [](Probe& self) { self.invoke("pong", 0.0f); };
    p->invoke("ping", 0.0f);
    engine.tick(kFrame);
    EXPECT_EQ(count("P:ping"), 1);
    EXPECT_EQ(count("P:pong"), 0);
    engine.tick(kFrame);
    EXPECT_EQ(count("P:pong"), 1);
}

TEST_F(DelayedCalls, ZeroDelayFromUpdateRunsInTheSameFrame) {
    p->onUpdate = [](Probe& self) {
        // Frame 2 is the first tick after SetUp. Due calls run after the updates and before the
        // late updates, so a call made here still fits into the frame.
        if (self.engine().time().frameCount == 2) self.invoke("ping", 0.0f);
    };
    engine.tick(kFrame);
    EXPECT_LT(indexOf("P:ping"), indexOf("P:late"));
    // Needed beside the order check, because indexOf gives -1 for a missing entry and that would
    // pass as earlier.
    EXPECT_EQ(count("P:ping"), 1);
}

TEST_F(DelayedCalls, UnknownNameWritesOneErrorLineAndSchedulesNothing) {
    sink.clear();
    EXPECT_FALSE(p->invoke("LevelComplet", 0.1f));
    EXPECT_EQ(engine.pendingCallCount(), 0u);
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].channel, "error");
    const std::string& text = sink.lines()[0].text;
    EXPECT_NE(text.find("Probe"), std::string::npos) << text;
    EXPECT_NE(text.find("\"LevelComplet\""), std::string::npos) << text;
    frames(30);
    EXPECT_EQ(sink.lines().size(), 1u);
}

struct ArgCase {
    const char* name;
    const char* method;
    engine::Value arg;
    const char* ran; ///< the journal entry, or "" when the call must be refused
};

// Takes the parameter interface alone, since DelayedCalls already derives from the test base class
// and TestWithParam would bring in a second one.
class DelayedCallArgs : public DelayedCalls, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(DelayedCallArgs, ArgumentKindIsCheckedAtSchedulingAndDelivered) {
    const ArgCase& c = GetParam();
    sink.clear();
    const bool accepted = p->invoke(c.method, 0.1f, c.arg);
    frames(10);
    if (*c.ran) {
        EXPECT_TRUE(accepted);
        EXPECT_EQ(count(c.ran), 1);
        EXPECT_TRUE(sink.texts("error").empty());
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_EQ(engine.pendingCallCount(), 0u);
        ASSERT_EQ(sink.texts("error").size(), 1u);
        const std::string line = sink.texts("error")[0];
        EXPECT_NE(line.find(c.method), std::string::npos) << line;
        EXPECT_TRUE(only(":" + std::string(c.method)).empty());
    }
}

// Kinds must match exactly: an int is not taken for a bool nor a float for an int, and a missing
// or surplus argument is refused as well. The float entry has six decimals because the probe
// formats it with std::to_string.
INSTANTIATE_TEST_SUITE_P(
    Core, DelayedCallArgs,
    ::testing::Values(ArgCase{"None", "ping", engine::Value{}, "P:ping"},
                      ArgCase{"Bool", "setFlag", engine::Value{true}, "P:setFlag(true)"},
                      ArgCase{"Int", "addInt", engine::Value{7}, "P:addInt(7)"},
                      ArgCase{"Float", "addFloat", engine::Value{1.5f}, "P:addFloat(1.500000)"},
                      ArgCase{"String", "say", engine::Value{std::string("MainMenu")},
                              "P:say(MainMenu)"},
                      ArgCase{"IntForBool", "setFlag", engine::Value{1}, ""},
                      ArgCase{"NoneForInt", "addInt", engine::Value{}, ""},
                      ArgCase{"FloatForInt", "addInt", engine::Value{2.0f}, ""},
                      ArgCase{"ArgForNone", "ping", engine::Value{true}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DelayedCalls, CallByNameRunsNowWithTheSameChecks) {
    EXPECT_TRUE(p->call("addInt", 3));
    // No frame has run since the call, so the entry shows that it was made on the spot.
    EXPECT_EQ(journal, (coretest::Journal{"P:addInt(3)"}));
    sink.clear();
    EXPECT_FALSE(p->call("nothing"));
    EXPECT_FALSE(p->call("addInt", std::string("3")));
    EXPECT_EQ(sink.texts("error").size(), 2u);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(DelayedCalls, CancellingFromACallStopsTheRestOfThatFrame) {
    other->onPingAction = [this](Probe&) { p->cancelInvokes(); };
    p->invoke("ping", 0.02f);
    other->invoke("ping", 0.01f);
    p->invoke("pong", 0.03f);
    // All three calls are due within this tick and Other's comes first, so the cancel has to reach
    // calls of P that are already due in the running frame.
    engine.tick(0.1f);
    EXPECT_EQ(count("Other:ping"), 1);
    EXPECT_EQ(count("P:ping"), 0);
    EXPECT_EQ(count("P:pong"), 0);
}

TEST_F(DelayedCalls, UnloadFreesTheCallsOfTheOldScene) {
    p->invoke("ping", 100.0f);
    other->invoke("ping", 1.0f);
    EXPECT_EQ(engine.pendingCallCount(), 2u);
    engine.loadSceneNow("Next");
    // Checked with no tick after the load: the calls go with the scene and do not linger until
    // their 1 s or 100 s are up.
    EXPECT_EQ(engine.pendingCallCount(), 0u);
}

TEST_F(DelayedCalls, CallsFarAheadRunWhenTheirTimeComes) {
    // Beyond the half minute the wheel covers at once.
    p->invoke("ping", 45.0f);
    p->invoke("pong", 44.99f);
    // 2698 frames are about 44.97 s, short of both calls. The next two reach 45 s, and pong runs
    // first by its earlier due time although it was scheduled second.
    frames(45 * 60 - 2);
    EXPECT_EQ(count("P:pong"), 0);
    frames(2);
    EXPECT_EQ(notes("P"), (coretest::Journal{"P:pong", "P:ping"}));
}

TEST_F(DelayedCalls, EndlessOrHugeDelaysNeverFireAndHarmNothing) {
    p->invoke("ping", std::numeric_limits<float>::infinity());
    p->invoke("ping", 1.0e30f);
    p->invoke("ping", std::numeric_limits<float>::quiet_NaN()); // treated as no delay
    p->invoke("pong", 0.1f);
    frames(60);
    // The one ping that ran is the NaN call; the infinite and the huge delay are the two still
    // pending below.
    EXPECT_EQ(count("P:ping"), 1);
    EXPECT_EQ(count("P:pong"), 1);
    EXPECT_EQ(engine.pendingCallCount(), 2u);
}
