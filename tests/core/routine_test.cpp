// Stepwise routines: waits on game time, frames and asynchronous loads, and their end.
#include "core_fixture.h"

#include <memory>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

/// Flags when the routine's frame is freed, so a test sees the routine really ended.
struct Alive {
    // Shared with the test, because it is read after the routine's frame is gone. May be null when
    // a test does not need the flag.
    std::shared_ptr<bool> freed;
    // Runs when the frame holding it is destroyed, whether the routine finished or was dropped
    // while waiting.
    ~Alive() {
        if (freed) *freed = true;
    }
};

// Notes first and waits afterwards: 3 steps give tick0, tick1, tick2 and, after the third wait,
// done. The probe is held by reference, so it must outlive the routine.
engine::Routine countdown(Probe& p, float step, int steps) {
    for (int i = 0; i < steps; ++i) {
        p.note("tick" + std::to_string(i));
        co_await engine::WaitSeconds{step};
    }
    p.note("done");
}

// Stores the current frame number before each wait, so the first entry is the frame in which the
// routine was started. The vector must outlive the routine.
engine::Routine everyFrame(Probe& p, std::vector<std::uint64_t>& seen, int n) {
    for (int i = 0; i < n; ++i) {
        seen.push_back(p.engine().time().frameCount);
        co_await engine::WaitFrame{};
    }
}

// Never returns by itself, so the flag can only be set by the engine dropping the suspended
// routine.
engine::Routine guarded(Probe& p, std::shared_ptr<bool> freed) {
    Alive alive{std::move(freed)};
    for (;;) {
        co_await engine::WaitFrame{};
        p.note("resumed");
    }
}

// The load is taken by value: the routine's frame keeps its own share of it across the wait.
engine::Routine awaitLoad(Probe& p, std::shared_ptr<engine::AsyncLoad> load) {
    p.note("waiting");
    co_await engine::WaitLoad{load};
    p.note("loaded " + p.engine().activeSceneName());
}

class Routines : public CoreTest {
protected:
    Probe* p = nullptr;
    void SetUp() override {
        addScene("Level", [this](engine::Scene& s) { p = &probe(s, "P"); });
        addScene("Next", [this](engine::Scene& s) { probe(s, "N"); });
        engine.loadSceneNow("Level");
        engine.tick(kFrame);
        // Drops the notes of loading and of the first frame, so the tests start at frame 1 with an
        // empty journal.
        journal.clear();
    }
};

} // namespace

TEST_F(Routines, RunAtOnceUpToTheFirstWait) {
    p->startRoutine(countdown(*p, 0.2f, 3));
    // No frame has passed since the start: tick0 was noted inside startRoutine itself.
    EXPECT_EQ(journal, (coretest::Journal{"P:tick0"}));
    EXPECT_EQ(engine.routineCount(), 1u);
}

TEST_F(Routines, WaitSecondsCountsGameTime) {
    p->startRoutine(countdown(*p, 0.5f, 2));
    // A frame is 1/60 s, so 29 frames make 0.483 s, just short of the 0.5 s wait. Two more pass
    // it, with one frame to spare for rounding.
    frames(29);
    EXPECT_EQ(count("P:tick1"), 0);
    frames(2);
    EXPECT_EQ(count("P:tick1"), 1);
    frames(30);
    EXPECT_EQ(count("P:done"), 1);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(Routines, WaitSecondsFreezesWhileTimeScaleIsZeroAndResumes) {
    p->startRoutine(countdown(*p, 0.5f, 1));
    frames(10);
    engine.time().timeScale = 0.0f;
    frames(600);
    EXPECT_EQ(count("P:done"), 0);
    engine.time().timeScale = 1.0f;
    // 10 frames before the freeze and 19 after it make 29, still short of the 30 needed; the 600
    // frozen ones add nothing.
    frames(19);
    EXPECT_EQ(count("P:done"), 0);
    frames(2);
    EXPECT_EQ(count("P:done"), 1);
}

TEST_F(Routines, WaitFrameResumesOnceInEachFollowingFrame) {
    std::vector<std::uint64_t> seen;
    p->startRoutine(everyFrame(*p, seen, 4));
    frames(6);
    // The start in frame 1 gives the first entry, the next three frames the others; the extra
    // frames add none.
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST_F(Routines, WaitFrameGoesOnWhileFrozen) {
    std::vector<std::uint64_t> seen;
    engine.time().timeScale = 0.0f;
    p->startRoutine(everyFrame(*p, seen, 3));
    frames(3);
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(Routines, EndWithTheirComponent) {
    auto freed = std::make_shared<bool>(false);
    p->startRoutine(guarded(*p, freed));
    engine.tick(kFrame);
    EXPECT_EQ(count("P:resumed"), 1);
    p->object().destroy();
    // Destruction waits for the end of the frame, so this frame's resumption still runs.
    frames(3);
    EXPECT_EQ(count("P:resumed"), 2);
    EXPECT_TRUE(*freed);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(Routines, EndWithTheirScene) {
    auto freed = std::make_shared<bool>(false);
    p->startRoutine(guarded(*p, freed));
    // The two routines wait in different ways, one on frames and one on time, and both have to end
    // with the scene.
    p->startRoutine(countdown(*p, 0.1f, 5));
    engine.loadScene("Next");
    // Asked between frames, the switch ends the next frame; after it nothing of the old scene runs.
    engine.tick(kFrame);
    const int resumed = count("P:resumed");
    const int ticked = count("P:tick1");
    // 20 frames are well beyond the 0.1 s wait, so a countdown still alive would have noted
    // another tick.
    frames(20);
    EXPECT_EQ(count("P:resumed"), resumed);
    EXPECT_EQ(count("P:tick1"), ticked);
    EXPECT_TRUE(*freed);
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(Routines, StopAllEndsEveryRoutineOfThatComponentOnly) {
    Probe* q = nullptr;
    engine::Object& o = engine.activeScene()->createObject("Q");
    q = &o.addComponent<Probe>();
    // This probe is created directly, so its journal and id are set by hand; the checks below
    // count its notes.
    q->journal = &journal;
    q->id = "Q";
    auto freed = std::make_shared<bool>(false);
    p->startRoutine(guarded(*p, freed));
    q->startRoutine(guarded(*q, nullptr));
    p->stopAllRoutines();
    frames(2);
    EXPECT_EQ(count("P:resumed"), 0);
    EXPECT_EQ(count("Q:resumed"), 2);
    EXPECT_TRUE(*freed);
}

TEST_F(Routines, RoutineOnASurvivingObjectWaitsForAnAsynchronousLoad) {
    // Without this the routine would end with Level, before it could see the load finish.
    p->object().dontDestroyOnLoad();
    std::shared_ptr<engine::AsyncLoad> load = engine.loadSceneAsync("Next");
    ASSERT_TRUE(load);
    p->startRoutine(awaitLoad(*p, load));
    frames(20);
    EXPECT_EQ(notes("P"), (coretest::Journal{"P:waiting", "P:loaded Next"}));
    // The routine and the engine let go of the load exactly once each.
    EXPECT_EQ(engine.routineCount(), 0u);
    EXPECT_EQ(load.use_count(), 1);
}

TEST_F(Routines, WaitLoadHoldsUntilActivationIsAllowed) {
    p->object().dontDestroyOnLoad();
    std::shared_ptr<engine::AsyncLoad> load = engine.loadSceneAsync("Next");
    // Set before the first tick, so the load has no chance to activate.
    load->allowSceneActivation = false;
    p->startRoutine(awaitLoad(*p, load));
    frames(30);
    EXPECT_EQ(count("P:loaded Next"), 0);
    load->allowSceneActivation = true;
    frames(2);
    EXPECT_EQ(count("P:loaded Next"), 1);
}

TEST_F(Routines, RoutineStartedFromARoutineRunsToo) {
    // The probe is a parameter and so lives in the routine's own frame; a capture would live in
    // the lambda object instead.
    auto outer = [](Probe& me) -> engine::Routine {
        co_await engine::WaitFrame{};
        me.startRoutine(countdown(me, 0.1f, 1));
        me.note("outer done");
    };
    p->startRoutine(outer(*p));
    frames(10);
    // The inner routine runs to its first wait inside startRoutine, so tick0 comes before "outer
    // done". Its 0.1 s are 6 frames, well within the 10.
    EXPECT_EQ(notes("P"), (coretest::Journal{"P:tick0", "P:outer done", "P:done"}));
}
