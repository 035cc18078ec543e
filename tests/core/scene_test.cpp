// Scenes: loading by name, asynchronous loads, reloads, surviving objects and errors.
#include "core_fixture.h"

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

class Scenes : public CoreTest {
protected:
    // Only registers the scenes; none is loaded, so each test picks its own starting point.
    void SetUp() override {
        addScene("Menu", [this](engine::Scene& s) {
            probe(s, "MenuA");
            probe(s, "MenuB");
        });
        addScene("Level", [this](engine::Scene& s) { probe(s, "LevelA"); });
        // Registered directly because this builder reports errors and returns false. It adds a
        // probe first, so that a test can tell whether anything of a failed build comes to life.
        engine.scenes().add("Broken", [this](engine::Scene& s, std::vector<std::string>& errors) {
            probe(s, "Half");
            errors.push_back("Broken: object \"Half\" field \"gpm\" is not set");
            return false;
        });
    }
};

} // namespace

TEST_F(Scenes, ActiveSceneName) {
    EXPECT_EQ(engine.activeSceneName(), "");
    EXPECT_EQ(engine.activeScene(), nullptr);
    engine.loadSceneNow("Menu");
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    EXPECT_EQ(engine.activeScene()->name(), "Menu");
    EXPECT_EQ(sink.texts("scene"), (std::vector<std::string>{"load Menu"}));
}

TEST_F(Scenes, LoadByNameReplacesTheSceneAtTheEndOfTheFrame) {
    engine.loadSceneNow("Menu");
    engine.tick(kFrame);
    // The load is asked for from inside an update, with MenuB's update and both late updates of
    // that frame still to come.
    find("MenuA")->onUpdate = [](Probe& self) {
        self.engine().loadScene("Level");
        EXPECT_EQ(self.engine().activeSceneName(), "Menu");
    };
    journal.clear();
    sink.clear();
    engine.tick(kFrame);
    // The rest of the frame still runs in the old scene.
    EXPECT_EQ(journal,
              (coretest::Journal{"MenuA:fixed", "MenuB:fixed", "MenuA:update", "MenuB:update",
                                 "MenuA:late", "MenuB:late", "MenuA:disable", "MenuA:destroy",
                                 "MenuB:disable", "MenuB:destroy", "LevelA:awake", "LevelA:enable",
                                 "LevelA:start"}));
    EXPECT_EQ(engine.activeSceneName(), "Level");
    ASSERT_EQ(sink.lines().size(), 1u);
    // The frame and time are the logged ones: two frames of 1/60 s make 0.033 s.
    EXPECT_EQ(engine::Log::formatLine(
                  {sink.lines()[0].frame, sink.lines()[0].time, "scene", sink.lines()[0].text}),
              "F2 T0.033 scene load Level");
    // It started at the end of the switching frame, before anything could see or touch it.
    EXPECT_EQ(find("LevelA")->frameAtStart, 2u);
    engine.tick(kFrame);
    // The next frame must not start it a second time.
    EXPECT_EQ(count("LevelA:start"), 1);
}

TEST_F(Scenes, UnknownNameIsAnErrorAndTheCurrentSceneStays) {
    engine.loadSceneNow("Menu");
    engine.tick(kFrame);
    sink.clear();
    EXPECT_FALSE(engine.loadScene("Levl"));
    EXPECT_EQ(engine.loadSceneAsync("Levl"), nullptr);
    EXPECT_FALSE(engine.loadSceneNow("Levl"));
    const std::vector<std::string> errors = sink.texts("error");
    // One error for each of the three ways to load, and each must quote the wrong name.
    ASSERT_EQ(errors.size(), 3u);
    for (const std::string& e : errors)
        EXPECT_NE(e.find("\"Levl\""), std::string::npos) << e;
    // Cleared so that the tick below shows the old scene running normally after the failed
    // requests.
    journal.clear();
    engine.tick(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    EXPECT_EQ(count("MenuA:update"), 1);
    EXPECT_TRUE(sink.texts("scene").empty());
}

TEST_F(Scenes, BuilderThatFailsKeepsTheCurrentScene) {
    engine.loadSceneNow("Menu");
    sink.clear();
    // The failure is known at the call although a switch would wait for the end of the frame: the
    // builder runs when the load is asked for.
    EXPECT_FALSE(engine.loadScene("Broken"));
    engine.tick(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    const std::vector<std::string> errors = sink.texts("error");
    // The builder's own message comes first, then one that names the scene.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Broken: object \"Half\" field \"gpm\" is not set");
    EXPECT_NE(errors[1].find("\"Broken\""), std::string::npos);
    // The half-built scene's components were never created.
    EXPECT_TRUE(only("Half:").empty());
    // Menu started once and was not built again to recover from the failure.
    EXPECT_EQ(count("MenuA:start"), 1);
}

TEST_F(Scenes, ReloadOfTheActiveSceneByItsOwnNameMakesFreshObjects) {
    engine.loadSceneNow("Level");
    engine.tick(kFrame);
    Probe* first = find("LevelA");
    // Marks the old object: a fresh one has no pings.
    first->pings = 5;
    first->onUpdate = [](Probe& self) {
        // The frame check limits the reload to one. The callback belongs to the old probe and goes
        // with it.
        if (self.engine().time().frameCount == 2) self.engine().loadScene("Level");
    };
    // Frame 2 ends with the reload and frame 3 runs the new scene.
    frames(2);
    // Looked up again, because the first pointer names a destroyed probe by now.
    Probe* second = find("LevelA");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pings, 0);
    EXPECT_EQ(count("LevelA:awake"), 2);
    EXPECT_EQ(count("LevelA:destroy"), 1);
    EXPECT_EQ(count("LevelA:start"), 2);
    EXPECT_EQ(sink.texts("scene"), (std::vector<std::string>{"load Level", "load Level"}));
}

TEST_F(Scenes, AsyncLoadProgressStopsAtNinetyPercentUntilActivationIsAllowed) {
    engine.loadSceneNow("Menu");
    std::shared_ptr<engine::AsyncLoad> load = engine.loadSceneAsync("Level");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->sceneName(), "Level");
    // Set before any frame has run, so the load cannot activate early.
    load->allowSceneActivation = false;
    float last = load->progress();
    EXPECT_FLOAT_EQ(last, 0.0f);
    for (int i = 0; i < 30; ++i) {
        engine.tick(kFrame);
        // Progress may stand still but must not fall, and while activation is held it must not
        // pass 0.9.
        EXPECT_GE(load->progress(), last);
        EXPECT_LE(load->progress(), 0.9f);
        last = load->progress();
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    // Waiting at 0.9 means that the new scene's components have not been woken, while Menu goes on
    // as the active scene.
    EXPECT_EQ(count("LevelA:awake"), 0);

    load->allowSceneActivation = true;
    // One frame is enough once activation is allowed: the switch comes at its end, and only then
    // does progress reach 1.
    engine.tick(kFrame);
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(engine.activeSceneName(), "Level");
    EXPECT_EQ(count("MenuA:destroy"), 1);
    EXPECT_EQ(count("LevelA:awake"), 1);
}

TEST_F(Scenes, AsyncLoadWithActivationAllowedCompletesByItself) {
    engine.loadSceneNow("Menu");
    std::shared_ptr<engine::AsyncLoad> load = engine.loadSceneAsync("Level");
    int framesTaken = 0;
    // The cap of 100 frames turns a load that never completes into a failed check instead of an
    // endless loop.
    while (!load->isDone() && framesTaken < 100) {
        EXPECT_EQ(engine.activeSceneName(), "Menu");
        engine.tick(kFrame);
        ++framesTaken;
    }
    EXPECT_TRUE(load->isDone());
    // More than one frame shows that the load was spread out and not finished in the first tick.
    EXPECT_GT(framesTaken, 1);
    EXPECT_EQ(engine.activeSceneName(), "Level");
}

TEST_F(Scenes, SurvivingObjectsKeepRunningAcrossLoads) {
    engine.loadSceneNow("Menu");
    Probe* music = find("MenuA");
    music->id = "Music"; // the reloaded menu has a MenuA of its own
    music->object().setTag("Music");
    // The child is not marked itself; it has to survive as part of its parent.
    music->object().createChild("Speaker");
    music->object().dontDestroyOnLoad();
    engine.tick(kFrame);
    // Due after 0.5 s, or 30 frames. Both scene switches fall into the wait, and the 40 frames
    // below must deliver it exactly once.
    music->invoke("ping", 0.5f);
    engine.loadSceneNow("Level");
    engine.loadSceneNow("Menu");
    frames(40);
    EXPECT_EQ(count("Music:destroy"), 0);
    EXPECT_EQ(count("Music:disable"), 0);
    // Its first awake was noted under the old id, so a count under the new one would mean that it
    // was woken again.
    EXPECT_EQ(count("Music:awake"), 0);
    EXPECT_GT(count("Music:update"), 0);
    // The contrast: MenuB was not kept, so each of the two Menu loads made a new one.
    EXPECT_EQ(count("MenuB:awake"), 2);
    EXPECT_EQ(music->pings, 1);
    EXPECT_TRUE(music->isLive());
    EXPECT_EQ(engine.findWithTag("Music"), &music->object());
    EXPECT_EQ(&music->object().scene(), &engine.persistentScene());
    // Only the journal id changed, the object is still named MenuA. The reloaded menu has a MenuA
    // without a Speaker, so the search must go on to the surviving one.
    EXPECT_EQ(engine.findObject("MenuA/Speaker"), &music->object().child(0));
}

TEST_F(Scenes, ObjectMarkedToSurviveWhileItsSceneIsBuiltIsCreatedWithIt) {
    // Marked while the builder is still running, before its components have been woken.
    addScene("Boot", [this](engine::Scene& s) { probe(s, "Keeper").object().dontDestroyOnLoad(); });
    engine.loadSceneNow("Boot");
    Probe* keeper = find("Keeper");
    ASSERT_NE(keeper, nullptr);
    // Moving to the surviving objects during the build must neither skip the awake nor repeat it.
    EXPECT_EQ(keeper->awakes, 1);
    EXPECT_TRUE(keeper->isLive());
    engine.loadSceneNow("Menu");
    engine.tick(kFrame);
    // No frame ran in Boot, so this single update comes from the frame after Menu replaced it.
    EXPECT_EQ(count("Keeper:update"), 1);
}

TEST_F(Scenes, RegistryKeepsBuildOrder) {
    // Broken is listed too: registering a scene does not run its builder.
    EXPECT_EQ(engine.scenes().names(), (std::vector<std::string>{"Menu", "Level", "Broken"}));
    EXPECT_NE(engine.scenes().find("Level"), nullptr);
    EXPECT_EQ(engine.scenes().find("level"), nullptr);
}

TEST_F(Scenes, ObjectMovedUnderASurvivingObjectSurvivesWithIt) {
    engine.loadSceneNow("Menu");
    Probe* keeper = find("MenuA");
    keeper->id = "Keeper";
    keeper->object().dontDestroyOnLoad();
    Probe* rider = find("MenuB");
    rider->id = "Rider";
    // Rider is never marked itself; being moved under Keeper takes it out of Menu and into the
    // persistent scene.
    rider->object().setParent(&keeper->object());
    engine.tick(kFrame);
    engine.loadSceneNow("Level");
    frames(2);
    EXPECT_EQ(&rider->object().scene(), &engine.persistentScene());
    EXPECT_EQ(count("Rider:destroy"), 0);
    // One frame before the switch and two after it: no update is lost or doubled.
    EXPECT_EQ(count("Rider:update"), 3);
    EXPECT_EQ(engine.findObject("MenuA/MenuB"), &rider->object());

    // And under an object of the running scene: it ends with that scene.
    rider->object().setParent(engine.findObject("LevelA"));
    // The move works both ways: under LevelA it belongs to the running scene again and has lost
    // its protection.
    EXPECT_EQ(&rider->object().scene(), engine.activeScene());
    engine.loadSceneNow("Menu");
    EXPECT_EQ(count("Rider:destroy"), 1);
    // Keeper stayed in the persistent scene, so Rider's end does not touch it.
    EXPECT_EQ(count("Keeper:destroy"), 0);
}

TEST_F(Scenes, LoadAskedBetweenFramesHappensAtTheEndOfTheNextFrame) {
    engine.loadSceneNow("Menu");
    engine.tick(kFrame);
    sink.clear();
    journal.clear();
    EXPECT_TRUE(engine.loadScene("Level"));
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    engine.tick(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "Level");
    EXPECT_EQ(count("MenuA:update"), 1);
    // The old scene gets its whole frame, late update included, before it is torn down.
    EXPECT_LT(indexOf("MenuA:late"), indexOf("MenuA:destroy"));
    EXPECT_EQ(sink.texts("scene"), (std::vector<std::string>{"load Level"}));
    EXPECT_EQ(sink.lines().back().frame, 2u);
}

TEST_F(Scenes, LaterLoadInTheSameFrameWins) {
    engine.loadSceneNow("Menu");
    engine.tick(kFrame);
    sink.clear();
    // This request succeeds and its scene is built, but the next line replaces it before the frame
    // can end.
    engine.loadScene("Level");
    engine.loadScene("Menu");
    engine.tick(kFrame);
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    // A single line: the replaced request is not logged as a load, and Menu is loaded once.
    EXPECT_EQ(sink.texts("scene"), (std::vector<std::string>{"load Menu"}));
    // The superseded build was never created.
    EXPECT_EQ(count("LevelA:awake"), 0);
}
