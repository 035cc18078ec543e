// When the engine calls each component hook, and in which order within a frame.
#include "core_fixture.h"
#include "engine/core/subsystem.h"

#include <cmath>

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;
using coretest::Quiet;

namespace {

/// Writes the subsystem hooks into the same journal as the probes.
class JournalSubsystem : public engine::Subsystem {
public:
    // Keeps a reference to the journal and owns nothing, so the journal has to outlive this
    // subsystem. Sharing one list is what lets a test compare the order of subsystem and component
    // calls directly.
    explicit JournalSubsystem(coretest::Journal& j) : journal_(j) {}
    // The "sys:" prefix keeps these entries apart from the probes' entries, which start with an
    // object name.
    void frameBegin(engine::Engine&) override { journal_.push_back("sys:begin"); }
    void fixedStep(engine::Engine&, float) override { journal_.push_back("sys:fixedStep"); }
    void frameEnd(engine::Engine&) override { journal_.push_back("sys:end"); }
    // The scene's name goes into the entry, so a test can tell which scene was being unloaded when
    // two are involved.
    void sceneUnloading(engine::Engine&, engine::Scene& s) override {
        journal_.push_back("sys:unloading " + s.name());
    }

private:
    coretest::Journal& journal_;
};

} // namespace

// ---------------------------------------------------------------- creation and start

TEST_F(CoreTest, AwakeOfEveryObjectAtLoadPrecedesAnyStart) {
    // The builder passed here runs on each load of the scene, not at this call. That is why
    // pointers filled in by a builder are usable only after loadSceneNow().
    addScene("Level", [&](engine::Scene& s) {
        Probe& a = probe(s, "A");
        probe(s, "B", &a.object());
        probe(s, "C");
    });
    ASSERT_TRUE(engine.loadSceneNow("Level"));
    // Creation happens at load, in tree order; nothing starts before the first frame.
    EXPECT_EQ(journal, (coretest::Journal{"A:awake", "A:enable", "B:awake", "B:enable", "C:awake",
                                          "C:enable"}));
    journal.clear();
    engine.tick(kFrame);
    EXPECT_EQ(only(":start"), (coretest::Journal{"A:start", "B:start", "C:start"}));
    // Comparing the last start with the first update proves that starts finish as a group. An
    // order such as A:start, A:update, B:start would fail here.
    EXPECT_LT(indexOf("C:start"), indexOf("A:update"));
}

// Reader comes before Writer in the tree, so the test would fail if each object were started
// straight after its own awake(). It passes only when Writer's awake(), which sets pings to 42,
// comes before Reader's start().
TEST_F(CoreTest, AwakeOfAnotherObjectIsAvailableInStart) {
    // A start() that reads what another object set up in its awake() must see it, whatever the
    // tree order.
    bool sawOther = false;
    addScene("Level", [&](engine::Scene& s) {
        Probe& reader = probe(s, "Reader");
        Probe& writer = probe(s, "Writer");
        writer.onAwake = [](Probe& p) { p.pings = 42; };
        // Capturing writer by reference binds to the probe itself and not to the builder's local
        // name, so the hook may use it after the builder has returned, as long as the probe
        // exists.
        reader.onStart = [&sawOther, &writer](Probe&) { sawOther = writer.pings == 42; };
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    EXPECT_TRUE(sawOther);
}

TEST_F(CoreTest, StartRunsInTheFrameOfTheFirstUpdateWithItsDurationSet) {
    Probe* p = nullptr;
    addScene("Level", [&](engine::Scene& s) { p = &probe(s, "P"); });
    engine.loadSceneNow("Level");
    engine.tick(0.05f);
    // Frames count from 1, and the clock is advanced before start() runs: the probe already sees
    // frame 1 and the 0.05 passed to this very tick, not zeros from before it.
    EXPECT_EQ(p->frameAtStart, 1u);
    EXPECT_FLOAT_EQ(p->deltaAtStart, 0.05f);
    EXPECT_LT(indexOf("P:start"), indexOf("P:update"));
    engine.tick(kFrame);
    EXPECT_EQ(count("P:start"), 1);
    EXPECT_EQ(count("P:update"), 2);
}

TEST_F(CoreTest, ObjectActivatedLaterIsCreatedAtThatActivation) {
    Probe* late = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        late = &probe(s, "Late");
        // Switching the object off inside the builder comes before creation, so the load skips its
        // awake() and enable calls, and the journal is still empty after three frames.
        late->object().setActive(false);
    });
    engine.loadSceneNow("Level");
    frames(3);
    EXPECT_TRUE(journal.empty());

    late->object().setActive(true);
    EXPECT_EQ(journal, (coretest::Journal{"Late:awake", "Late:enable"}));
    engine.tick(kFrame);
    // Three frames passed while the object was inactive and the activation fell between ticks, so
    // the start comes in frame 4, the first one that finds it live.
    EXPECT_EQ(late->frameAtStart, 4u);

    // A second activation is not a second creation.
    late->object().setActive(false);
    late->object().setActive(true);
    EXPECT_EQ(count("Late:awake"), 1);
    EXPECT_EQ(count("Late:start"), 1);
}

// The child's own flag is never switched off here; the inactive parent alone holds back its
// awake(). Activation then walks down from the parent, finishing awake and enable of one object
// before it goes on to the next.
TEST_F(CoreTest, ChildUnderInactiveParentIsCreatedWhenTheParentActivates) {
    Probe* parent = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        parent = &probe(s, "Panel");
        probe(s, "Text", &parent->object());
        parent->object().setActive(false);
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    EXPECT_EQ(count("Text:awake"), 0);
    parent->object().setActive(true);
    EXPECT_EQ(journal,
              (coretest::Journal{"Panel:awake", "Panel:enable", "Text:awake", "Text:enable"}));
}

// Hidden is activated from inside the update pass of frame 2. Its awake() runs at once within that
// call, but start and update wait for frame 3, so a component never gets an update before its
// start, and the running pass does not pick up newcomers.
TEST_F(CoreTest, ComponentActivatedDuringUpdateStartsAndUpdatesFromTheNextFrame) {
    Probe* hidden = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        Probe& switcher = probe(s, "Switch");
        hidden = &probe(s, "Hidden");
        hidden->object().setActive(false);
        switcher.onUpdate = [&hidden](Probe& self) {
            if (self.engine().time().frameCount == 2) hidden->object().setActive(true);
        };
    });
    engine.loadSceneNow("Level");
    frames(2);
    EXPECT_EQ(count("Hidden:awake"), 1);
    EXPECT_EQ(count("Hidden:start"), 0);
    EXPECT_EQ(count("Hidden:update"), 0);
    engine.tick(kFrame);
    EXPECT_EQ(hidden->frameAtStart, 3u);
    EXPECT_EQ(count("Hidden:update"), 1);
}

// The probe is added directly to the object and not through the fixture's probe() helper, so the
// test reads the component's own counters and state. With one frame already done, the start falls
// in frame 2.
TEST_F(CoreTest, ComponentAddedToActiveObjectIsCreatedAtOnce) {
    engine::Object* holder = nullptr;
    addScene("Level", [&](engine::Scene& s) { holder = &s.createObject("Holder"); });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    Probe& p = holder->addComponent<Probe>();
    EXPECT_EQ(p.awakes, 1);
    EXPECT_TRUE(p.isLive());
    engine.tick(kFrame);
    EXPECT_EQ(p.frameAtStart, 2u);
}

// ---------------------------------------------------------------- enable and disable

TEST_F(CoreTest, EnableAndDisableRunEachTimeLivenessChanges) {
    Probe* parent = nullptr;
    Probe* child = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        parent = &probe(s, "Parent");
        child = &probe(s, "Child", &parent->object());
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    // Drops the enable entries written at load, so that the counts below cover only the three off
    // and on rounds.
    journal.clear();

    for (int i = 0; i < 3; ++i) {
        parent->object().setActive(false);
        parent->object().setActive(true);
    }
    EXPECT_EQ(count("Parent:disable"), 3);
    EXPECT_EQ(count("Parent:enable"), 3);
    EXPECT_EQ(count("Child:disable"), 3);
    EXPECT_EQ(count("Child:enable"), 3);

    // The component's own switch works the same way; setting the same value again does nothing.
    journal.clear();
    // Only the first of these two calls changes anything, so the journal must hold a single
    // disable before the enable.
    child->setEnabled(false);
    child->setEnabled(false);
    EXPECT_FALSE(child->isLive());
    child->setEnabled(true);
    EXPECT_EQ(journal, (coretest::Journal{"Child:disable", "Child:enable"}));

    // A disabled component stays off when its object comes back.
    journal.clear();
    // Liveness needs both the component's own switch and an active object. With the switch off,
    // the parent's return must neither call enable nor change the switch back.
    child->setEnabled(false);
    parent->object().setActive(false);
    parent->object().setActive(true);
    EXPECT_EQ(count("Child:enable"), 0);
    EXPECT_FALSE(child->isLive());
}

TEST_F(CoreTest, OwnActiveFlagAndHierarchyStateAreSeparate) {
    Probe* parent = nullptr;
    Probe* child = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        parent = &probe(s, "Parent");
        child = &probe(s, "Child", &parent->object());
    });
    engine.loadSceneNow("Level");
    parent->object().setActive(false);
    // The parent's switch leaves the child's own flag alone; only the state derived from the whole
    // chain of parents turns false.
    EXPECT_TRUE(child->object().activeSelf());
    EXPECT_FALSE(child->object().activeInHierarchy());
    EXPECT_FALSE(child->isLive());

    // Switching the child under an inactive parent does not bring it live.
    child->object().setActive(false);
    child->object().setActive(true);
    EXPECT_FALSE(child->object().activeInHierarchy());
    // The one enable is from the load. Setting the child's flag to false and back under the
    // inactive parent adds none.
    EXPECT_EQ(count("Child:enable"), 1);
}

TEST_F(CoreTest, OnlyLiveComponentsReceiveFrameCalls) {
    Probe* p = nullptr;
    addScene("Level", [&](engine::Scene& s) { p = &probe(s, "P"); });
    engine.loadSceneNow("Level");
    engine.tick(0.05f);
    p->object().setActive(false);
    journal.clear();
    frames(5, 0.05f);
    EXPECT_TRUE(journal.empty());
    p->object().setActive(true);
    // Reactivation writes an enable entry of its own; clearing it leaves only what the next frame
    // adds.
    journal.clear();
    engine.tick(0.05f);
    EXPECT_EQ(count("P:update"), 1);
    EXPECT_EQ(count("P:late"), 1);
    // The first six frames of 0.05 make 0.30 seconds, which is 15 steps of 0.02 with nothing left
    // over. The seventh adds 0.05, enough for two steps, with 0.01 carried on. Steps that passed
    // while the probe was inactive are not made up to it.
    EXPECT_EQ(count("P:fixed"), 2);
    EXPECT_EQ(count("P:start"), 0);
}

// The mask covers only the three per-frame hooks. A probe also journals awake, start, enable and
// others, yet the comparison is exact, so none of those may add a bit.
TEST_F(CoreTest, TypesWithoutFrameHooksAreNotOnFrameLists) {
    EXPECT_EQ(Quiet::staticType().hooks, 0u);
    EXPECT_EQ(Probe::staticType().hooks,
              engine::kHookUpdate | engine::kHookLateUpdate | engine::kHookFixedUpdate);
}

// ---------------------------------------------------------------- frame order

TEST_F(CoreTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    engine.addSubsystem(std::make_unique<JournalSubsystem>(journal));
    addScene("Level", [&](engine::Scene& s) {
        Probe& p = probe(s, "P");
        p.onUpdate = [](Probe& self) {
            // Acts in frame 2 only, because the first frame is used up by the start and its
            // entries are cleared before the measured tick.
            if (self.engine().time().frameCount != 2) return;
            // A delay of zero does not call ping on the spot: it becomes due later in the same
            // frame, after the updates and before the late updates.
            self.invoke("ping", 0.0f);
            // The probe is passed as a parameter and not captured. Parameters are kept in the
            // coroutine's own frame, while captures would live in this temporary lambda, which is
            // gone by the time the routine resumes.
            self.startRoutine([](Probe& me) -> engine::Routine {
                co_await engine::WaitFrame{};
                me.note("routine");
            }(self));
            // Only marks the object, so P still gets its ping and late update. The disable and
            // destroy calls follow after "sys:end".
            self.object().destroy();
        };
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    journal.clear();
    // The routine started in this frame would resume in the next one, but its object goes at the
    // end of this frame, so it never does.
    engine.tick(0.04f);
    // The first tick leaves about 0.0167 seconds unused, below one step. Adding 0.04 gives about
    // 0.0567, hence two steps of 0.02, and each component step is followed by the subsystem's step
    // before the next one begins.
    EXPECT_EQ(journal, (coretest::Journal{"sys:begin", "P:fixed", "sys:fixedStep", "P:fixed",
                                          "sys:fixedStep", "P:update", "P:ping", "P:late",
                                          "sys:end", "P:disable", "P:destroy"}));
}

// The call and the routine are both set up in frame 1 with the same 0.03 delay, at about 0.0167.
// They fall due at about 0.0467, and the second tick takes the clock to about 0.0667, so both come
// in that frame and only the engine's order decides between them. The same 0.0667 seconds hold
// three fixed steps.
TEST_F(CoreTest, RoutineResumptionsComeAfterDueCallsAndBeforeLateUpdate) {
    addScene("Level", [&](engine::Scene& s) {
        Probe& p = probe(s, "P");
        p.onStart = [](Probe& self) {
            self.invoke("ping", 0.03f);
            self.startRoutine([](Probe& me) -> engine::Routine {
                co_await engine::WaitSeconds{0.03f};
                me.note("routine");
            }(self));
        };
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    journal.clear();
    engine.tick(0.05f);
    EXPECT_EQ(journal, (coretest::Journal{"P:fixed", "P:fixed", "P:fixed", "P:update", "P:ping",
                                          "P:routine", "P:late"}));
}

// ---------------------------------------------------------------- fixed steps

struct FixedCase {
    const char* name;
    float timeScale;
    // Unscaled seconds handed to each tick; the time scale and the limit on frame length are
    // applied by the engine.
    float realDelta;
    int frames;
    // Expected number of fixed steps over all the counted frames together, not per frame.
    int steps;
};

// CoreTest already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class FixedSteps : public CoreTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, StepEveryFixedDurationOfGameTime) {
    const FixedCase& c = GetParam();
    Probe* p = nullptr;
    addScene("Level", [&](engine::Scene& s) { p = &probe(s, "P"); });
    engine.loadSceneNow("Level");
    engine.tick(0.0f); // start, so the fixed list holds the probe from the first counted frame
    // A negative start value cannot be mistaken for a real duration. It stays in place when no
    // step runs, which is why the check below is skipped for cases that expect zero steps.
    float fixedDelta = -1.0f;
    // During a fixed step deltaTime holds the step's length and not the frame's, so code called
    // from the hook can use the same field in both places.
    p->onFixed = [&fixedDelta](Probe& self) { fixedDelta = self.engine().time().deltaTime; };
    engine.time().timeScale = c.timeScale;
    journal.clear();
    frames(c.frames, c.realDelta);
    EXPECT_EQ(count("P:fixed"), c.steps);
    if (c.steps > 0) {
        EXPECT_FLOAT_EQ(fixedDelta, 0.02f);
    }
    // Outside the fixed step the frame's own duration is back.
    EXPECT_FLOAT_EQ(engine.time().deltaTime,
                    std::min(c.realDelta, engine.time().maximumDeltaTime) * c.timeScale);
}

// Steps follow scaled time: 60 frames at half speed give 0.5 seconds, so 0.5 / 0.02 = 25. Eight
// frames of 0.005 reach 0.04 and give 2, so remainders must carry over between frames. Several
// totals land exactly on a step boundary, where a small rounding loss would cost a step. The
// 5-second frame is cut to the maximum first, which leaves room for 16 steps.
INSTANTIATE_TEST_SUITE_P(Core, FixedSteps,
                         ::testing::Values(FixedCase{"OneSecondAt60Hz", 1.0f, kFrame, 60, 50},
                                           FixedCase{"TenSecondsAt60Hz", 1.0f, kFrame, 600, 500},
                                           FixedCase{"Frozen", 0.0f, kFrame, 60, 0},
                                           FixedCase{"HalfSpeed", 0.5f, kFrame, 60, 25},
                                           FixedCase{"LongFrame", 1.0f, 0.1f, 1, 5},
                                           FixedCase{"ClampedFrame", 1.0f, 5.0f, 1, 16},
                                           FixedCase{"ShortFrames", 1.0f, 0.005f, 8, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreTest, FixedStepsResumeAfterAFreeze) {
    Probe* p = nullptr;
    addScene("Level", [&](engine::Scene& s) { p = &probe(s, "P"); });
    engine.loadSceneNow("Level");
    engine.tick(0.0f);
    engine.time().timeScale = 0.0f;
    frames(30);
    EXPECT_EQ(count("P:fixed"), 0);
    // Exact equality is meant: frozen frames must add nothing at all to the fixed clock, not
    // merely very little.
    EXPECT_EQ(engine.time().fixedTime, 0.0);
    engine.time().timeScale = 1.0f;
    frames(60);
    // The 30 frozen frames must leave no backlog. One second of running time gives 50 steps, just
    // as if the freeze had not happened.
    EXPECT_EQ(count("P:fixed"), 50);
    EXPECT_NEAR(engine.time().fixedTime, 1.0, 1e-5);
}

// ---------------------------------------------------------------- destruction

TEST_F(CoreTest, DestroyWaitsForTheEndOfTheFrame) {
    Probe* a = nullptr;
    Probe* b = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        a = &probe(s, "A");
        b = &probe(s, "B");
        // A comes before B in the update order, so B is marked before its own update in frame 2.
        // That makes it visible that a marked object still gets its update and late update.
        a->onUpdate = [&b](Probe& self) {
            if (self.engine().time().frameCount == 2) b->object().destroy();
        };
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    journal.clear();
    engine.tick(kFrame);
    // B still runs the rest of this frame, then goes.
    EXPECT_EQ(except(":fixed"), (coretest::Journal{"A:update", "B:update", "A:late", "B:late",
                                                   "B:disable", "B:destroy"}));
    EXPECT_EQ(engine.findObject("B"), nullptr);
    EXPECT_NE(engine.findObject("A"), nullptr);
    journal.clear();
    engine.tick(kFrame);
    EXPECT_EQ(only("B:"), coretest::Journal{});
}

TEST_F(CoreTest, DestroyImmediateRemovesTheObjectAndItsChildrenAtOnce) {
    Probe* parent = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        parent = &probe(s, "Parent");
        probe(s, "Child", &parent->object());
        probe(s, "Other");
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    journal.clear();
    engine.destroyImmediate(parent->object());
    // Each event must occur exactly once. The order between parent and child is left open; only
    // the parent's own disable before destroy is fixed below.
    for (const char* e : {"Child:disable", "Child:destroy", "Parent:disable", "Parent:destroy"})
        EXPECT_EQ(count(e), 1) << e;
    EXPECT_LT(indexOf("Parent:disable"), indexOf("Parent:destroy"));
    EXPECT_EQ(engine.findObject("Parent"), nullptr);
    // Only Other is left as a root, already before the next tick, so the scene's list is updated
    // within the call.
    EXPECT_EQ(engine.activeScene()->roots().size(), 1u);
    journal.clear();
    engine.tick(kFrame);
    EXPECT_EQ(only("Parent"), coretest::Journal{});
    EXPECT_EQ(count("Other:update"), 1);
}

TEST_F(CoreTest, DestroyImmediateOfAnObjectAlreadyMarkedForDestruction) {
    // The ad manager's duplicate is destroyed at once; a mark made earlier in the frame must not
    // be processed again on a freed object.
    Probe* dup = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        Probe& p = probe(s, "Keeper");
        dup = &probe(s, "Dup");
        probe(s, "DupChild", &dup->object());
        p.onUpdate = [&dup](Probe& self) {
            if (self.engine().time().frameCount != 2) return;
            // Both objects are marked first, child before parent, and then the parent is removed
            // at once with its child. Both marks are therefore still outstanding when their
            // objects go, and neither may lead to a second destroy at the end of the frame.
            dup->object().child(0).destroy();
            dup->object().destroy();
            self.engine().destroyImmediate(dup->object());
        };
    });
    engine.loadSceneNow("Level");
    frames(3);
    EXPECT_EQ(count("Dup:destroy"), 1);
    EXPECT_EQ(count("DupChild:destroy"), 1);
    EXPECT_EQ(engine.findObject("Dup"), nullptr);
}

TEST_F(CoreTest, DestroyingAParentMarkedWithItsChildDestroysEachOnce) {
    Probe* parent = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        parent = &probe(s, "Parent");
        probe(s, "Child", &parent->object());
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    parent->object().child(0).destroy();
    parent->object().destroy();
    // Marking twice must count as marking once. The child is affected in two ways as well, by its
    // own mark and as part of its parent, and still gets one destroy call.
    parent->object().destroy();
    engine.tick(kFrame);
    EXPECT_EQ(count("Parent:destroy"), 1);
    EXPECT_EQ(count("Child:destroy"), 1);
    EXPECT_TRUE(engine.activeScene()->roots().empty());
}

// Never stays inactive for the whole life of its scene, so its awake() never ran. Destroy is the
// counterpart of awake, and a component that set nothing up gets no call to tear it down.
TEST_F(CoreTest, OnDestroyRunsForCreatedComponentsOnly) {
    addScene("Level", [&](engine::Scene& s) {
        probe(s, "Seen");
        probe(s, "Never").object().setActive(false);
    });
    addScene("Next", [](engine::Scene&) {});
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    engine.loadSceneNow("Next");
    EXPECT_EQ(count("Seen:destroy"), 1);
    EXPECT_EQ(count("Never:destroy"), 0);
}

// ---------------------------------------------------------------- scene unload, quit, pause

TEST_F(CoreTest, SceneUnloadDisablesAndDestroysEveryComponent) {
    engine.addSubsystem(std::make_unique<JournalSubsystem>(journal));
    addScene("Level", [&](engine::Scene& s) {
        Probe& a = probe(s, "A");
        probe(s, "B", &a.object());
    });
    addScene("Next", [&](engine::Scene& s) { probe(s, "N"); });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    journal.clear();
    engine.loadSceneNow("Next");
    // The old scene is gone completely before the new one's components are created.
    EXPECT_EQ(indexOf("sys:unloading Level"), 0);
    for (const char* e : {"A:disable", "A:destroy", "B:disable", "B:destroy"}) {
        EXPECT_EQ(count(e), 1) << e;
        EXPECT_LT(indexOf(e), indexOf("N:awake")) << e;
    }
    EXPECT_LT(indexOf("A:disable"), indexOf("A:destroy"));
    // With N's enable as the last entry, nothing of the old scene can run after the new one has
    // been created.
    EXPECT_EQ(journal.back(), "N:enable");
}

TEST_F(CoreTest, QuitAndPauseReachLiveComponentsAndAreTraced) {
    addScene("Level", [&](engine::Scene& s) {
        probe(s, "Live");
        probe(s, "Off").object().setActive(false);
    });
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    journal.clear();
    engine.setPaused(true);
    engine.setPaused(false);
    engine.quit();
    // The second request must have no effect: the journal and the trace each hold a single quit.
    engine.quit();
    EXPECT_EQ(journal, (coretest::Journal{"Live:pause", "Live:resume", "Live:quit"}));
    EXPECT_EQ(sink.texts("app"), (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_TRUE(engine.quitRequested());
}

TEST_F(CoreTest, SingleInstanceDestroysItsDuplicateAtOnceWhileItIsCreated) {
    // The ad manager's pattern: the first instance survives loads, a later one removes its own
    // object from inside its awake().
    Probe* instance = nullptr;
    // This builder runs at both loads, so the second load makes a fresh AdManager with the same
    // awake hook. The hooks share the test's instance variable, which is null in the first awake()
    // and set in the second.
    addScene("Loading", [&](engine::Scene& s) {
        Probe& p = probe(s, "AdManager");
        probe(s, "Banner", &p.object());
        probe(s, "Other");
        p.onAwake = [&instance](Probe& self) {
            if (instance) {
                self.engine().destroyImmediate(self.object());
                return;
            }
            instance = &self;
            // Takes the object out of its scene's ownership so that the second load does not
            // destroy it. Later the engine as a whole still finds it, while the active scene does
            // not.
            self.object().dontDestroyOnLoad();
        };
    });
    engine.loadSceneNow("Loading");
    engine.tick(kFrame);
    engine.loadSceneNow("Loading");
    frames(2);
    EXPECT_EQ(count("AdManager:awake"), 2);
    EXPECT_EQ(count("AdManager:destroy"), 1);
    // The only start belongs to the first instance; the duplicate is gone before the frame in
    // which it would have started.
    EXPECT_EQ(count("AdManager:start"), 1);
    // The duplicate's child went with it, before it was ever created.
    EXPECT_EQ(count("Banner:awake"), 1);
    // The duplicate disappears in the middle of the creation pass over the tree. Other comes after
    // it and must still be created, once for each load.
    EXPECT_EQ(count("Other:awake"), 2);
    EXPECT_EQ(engine.activeScene()->find("AdManager"), nullptr);
    EXPECT_EQ(engine.findObject("AdManager"), &instance->object());
}

TEST_F(CoreTest, ComponentDestroyingItsOwnObjectAtOnceFromUpdate) {
    Probe* p = nullptr;
    addScene("Level", [&](engine::Scene& s) {
        p = &probe(s, "Self");
        probe(s, "Next");
        p->onUpdate = [](Probe& self) {
            self.engine().destroyImmediate(self.object());
            self.note("after"); // the component is still there until the frame is over
            // The object is already destroyed at this point, so this call and the next must do
            // nothing: no second destroy call and no trace line on the ui channel.
            self.object().destroy();
            self.object().setActive(false);
        };
    });
    engine.loadSceneNow("Level");
    frames(3);
    EXPECT_EQ(count("Self:update"), 1);
    EXPECT_EQ(count("Self:after"), 1);
    EXPECT_EQ(count("Self:destroy"), 1);
    // Self leaves the update list while that list is being walked. Next follows it directly and
    // must not be skipped, so it gets all three updates.
    EXPECT_EQ(count("Next:update"), 3);
    EXPECT_TRUE(sink.texts("ui").empty());
}
