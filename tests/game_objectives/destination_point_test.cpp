// Destination zones in the gameplay scene, on real physics: the goose's body stands in a trigger
// zone and the stay reports fill the ring; the stage timelines by level follow.

#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/widgets.h"
#include "game/objectives/destination_point.h"
#include "tests/game_level/level_scene.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using game::DestinationPoint;
using game::GameConstants;
using level_test::LevelScene;

/// The gameplay scene with a progress ring and a goose body, and a chain of zones of the given
/// tags far apart (each zone's next one is the zone after it; the last has an inactive "After").
class DestinationTest : public ::testing::Test {
protected:
    // Has to be the first call of a test, because level and tags differ from test to test and the
    // fixture's constructor opens nothing. Until it has run, `fill` and `body` are null and
    // `zones` is empty.
    void build(int level, std::vector<std::string> tags) {
        scene.options.extra = [this, tags](engine::Scene& s, game::GamePlayManager& gpm) {
            gpm.radialProgressBar = &s.createObject("RadialProgressBar", gpm.mainCanvas);
            gpm.radialProgressBar->setActive(false);
            gpm.loadingBar = &s.createObject("Fill", gpm.radialProgressBar);
            fill = &gpm.loadingBar->addComponent<engine::Image>();
            fill->fillAmount = 0.0f;
            gpm.goat->setTag("Player");
            body = &gpm.goat->addComponent<engine::RigidBody>();
            // Without gravity the goose stays where goTo() puts it, although nothing holds it up
            // there.
            body->setUseGravity(false);
            gpm.goat->addComponent<engine::BoxCollider>();
            engine::Object* after = &s.createObject("After");
            after->setActive(false);
            // Emptied first, so that the hook never appends to pointers left from an earlier run.
            zones.clear();
            for (std::size_t i = 0; i < tags.size(); ++i) {
                engine::Object& z = s.createObject("Zone" + std::to_string(i));
                z.setTag(tags[i]);
                // Zones lie at z = -40, -80, -120 and so on, while each box is only 4 m wide, so
                // the goose stands in one zone at most.
                z.setPosition({0.0f, 0.0f, -40.0f * static_cast<float>(i + 1)});
                auto& box = z.addComponent<engine::BoxCollider>();
                box.setTrigger(true);
                box.setSize({4, 4, 4});
                z.addComponent<DestinationPoint>().gpm = &gpm;
                z.setActive(i == 0);
                zones.push_back(&z);
            }
            // Links the zones once they all exist. The last one points to the inactive "After"
            // object, which shows whether a final zone opens its successor.
            for (std::size_t i = 0; i < zones.size(); ++i)
                zones[i]->getComponent<DestinationPoint>()->nextDestination =
                    i + 1 < zones.size() ? zones[i + 1] : after;
        };
        scene.open(level);
        // Level 8 has no content of its own: the goose is brought on as the loader would.
        scene.obj("Goat").setActive(true);
        // Closes a box left open by the level's start, so that later checks of ObjectiveBox see
        // only one opened by the test's own steps.
        scene.dialog().hideObjBox();
        scene.frame();
    }

    /// Puts the goose in zone `i` (or far from all of them) between two frames.
    void goTo(int i) {
        // Moves the object directly, so the zone notices the goose arriving or leaving only when
        // frames run again.
        scene.obj("Goat").setPosition(i < 0 ? engine::Vec3{300.0f, 0.0f, 300.0f}
                                            : zones[static_cast<std::size_t>(i)]->position());
    }
    /// Real time: it runs on while a complete panel freezes the game.
    double now() const { return scene.engine.time().unscaledTime; }
    /// Frames until `seconds` have passed since `from` (to within a frame).
    void until(double from, double seconds) {
        // The deadline counts from `from`, so several calls with the same start do not add up. The
        // small tolerance avoids one frame too many when the summed frame times fall just short
        // through rounding.
        while (now() - from < seconds - 1e-4)
            scene.frame();
    }
    /// Enters zone `i` and stays until its ring is full; returns when it filled.
    double fillZone(int i) {
        // A full ring switches its zone off, and the loop waits for that. It gives up after 1200
        // frames, so a ring that never fills fails the test instead of hanging it.
        goTo(i);
        for (int f = 0; f < 20 * 60 && zones[static_cast<std::size_t>(i)]->activeSelf(); ++f)
            scene.frame();
        EXPECT_FALSE(zones[static_cast<std::size_t>(i)]->activeSelf()) << "zone " << i;
        // The returned time is the zero point for the delays that follow, accurate to within a
        // frame.
        return now();
    }

    // GoogleTest sets the current test before it constructs the fixture, so each test opens a
    // scene under its own name.
    LevelScene scene{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    engine::Image* fill = nullptr;
    engine::RigidBody* body = nullptr;
    std::vector<engine::Object*> zones;
};

TEST_F(DestinationTest, LeavingAfterNineSecondsNineEmptiesTheRing) {
    build(2, {"box"});
    const double t0 = now();
    goTo(0);
    until(t0, 9.9);
    EXPECT_TRUE(scene.active("Canvas/RadialProgressBar"));
    // The ring fills in ten seconds, so 9.9 s gives about 0.99. The lower bound leaves room for a
    // few physics steps lost at the start.
    EXPECT_GT(fill->fillAmount, 0.97f);
    EXPECT_LT(fill->fillAmount, 1.0f);
    goTo(-1);
    scene.run(0.5f);
    EXPECT_FALSE(scene.active("Canvas/RadialProgressBar"));
    EXPECT_EQ(fill->fillAmount, 0.0f);
    EXPECT_TRUE(zones[0]->activeSelf());
    // Long enough for a whole new fill, so a ring that kept counting after the goose left would
    // show up here.
    scene.run(10.0f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST_F(DestinationTest, StayingTenSecondsCompletesLevelTwoSixteenEightAfterEntering) {
    build(2, {"box"});
    const double t0 = now();
    goTo(0);
    until(t0, 9.9);
    EXPECT_TRUE(zones[0]->activeSelf());
    until(t0, 10.05);
    EXPECT_FALSE(zones[0]->activeSelf());
    EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);
    // 1.3 s later the controls and the goose vanish.
    until(t0, 11.25);
    EXPECT_TRUE(scene.active("Canvas"));
    until(t0, 11.4);
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_FALSE(scene.active("Goat/Model"));
    // The checks bracket a panel that opens 6.8 s after the ring is full: 10 + 6.8 = 16.8 s,
    // closed at 16.75 and open at 16.9.
    until(t0, 16.75);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    until(t0, 16.9);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    EXPECT_TRUE(scene.active("Canvas"));
    EXPECT_EQ(scene.count("log", "DP Complete"), 1);
}

TEST_F(DestinationTest, PauseHoldsTheFill) {
    build(2, {"box"});
    goTo(0);
    scene.run(5.0f);
    scene.gpm().pauseGame();
    const float held = fill->fillAmount;
    EXPECT_NEAR(held, 0.5f, 0.02f);
    scene.run(8.0f);
    // Compared exactly: during the pause not even one stay report may add to the ring.
    EXPECT_EQ(fill->fillAmount, held);
    EXPECT_TRUE(zones[0]->activeSelf());
    scene.gpm().resumeGame();
    // 5 s before the pause and 5.5 s after it make 10.5 s, just over a full ring. A pause that had
    // emptied the ring would leave the zone active.
    scene.run(5.5f);
    EXPECT_FALSE(zones[0]->activeSelf());
}

TEST_F(DestinationTest, TwoGooseCollidersFillTwiceAsFast) {
    build(2, {"box"});
    engine::Object& wing = scene.engine.activeScene()->createObject("Wing", &scene.obj("Goat"));
    // The wing carries the tag itself and has a collider of its own, so the zone gets two stay
    // reports a step. The ten seconds shrink to five, and 5.1 s is enough.
    wing.setTag("Player");
    wing.addComponent<engine::BoxCollider>().setCenter({0.0f, 0.0f, 0.5f});
    goTo(0);
    scene.run(5.1f);
    EXPECT_FALSE(zones[0]->activeSelf());
}

TEST_F(DestinationTest, LevelFourFirstDumpShowsTheTextThenTheSecondCompletes) {
    build(4, {"box", "box"});
    const double filled = fillZone(0);
    // The first dump opens the box about 6.8 s after filling; the second completes the level after
    // about 7.3 s. Each delay is measured from its own fill.
    until(filled, 6.75);
    EXPECT_FALSE(scene.active("ObjectiveBox"));
    until(filled, 6.85);
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Now dump garbage to another junkyard!");
    EXPECT_FALSE(scene.active("Canvas")); // behind the box
    EXPECT_TRUE(scene.active("Goat/Model"));
    // The next zone is already on when the text appears, so fillZone(1) can start as soon as the
    // box is closed.
    EXPECT_TRUE(zones[1]->activeSelf());
    EXPECT_TRUE(GameConstants::firstObjectiveCleared);
    scene.dialog().hideObjBox();

    const double second = fillZone(1);
    until(second, 7.25);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    until(second, 7.35);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
}

TEST_F(DestinationTest, LevelEightThirdDumpCompletesAfterTwoTexts) {
    build(8, {"box", "box", "box"});
    // Both early dumps show the same text, so the loop runs the same checks twice. The objective
    // flags tested below tell the two dumps apart.
    for (int i = 0; i < 2; ++i) {
        const double filled = fillZone(i);
        until(filled, 6.9);
        EXPECT_TRUE(scene.active("ObjectiveBox")) << "dump " << i;
        EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Now dump garbage to another junkyard!");
        scene.dialog().hideObjBox();
    }
    EXPECT_TRUE(GameConstants::thirdObjectiveCleared);
    EXPECT_TRUE(GameConstants::fourthObjectiveCleared);
    const double last = fillZone(2);
    until(last, 6.9);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    // The last dump completes the level and leaves its next object off.
    EXPECT_FALSE(scene.active("After"));
}

TEST_F(DestinationTest, BasketOnLevelTwoOnlyHoldsTheGoose) {
    build(2, {"basket", "box"});
    const double filled = fillZone(0);
    // Longer than the 1.4 s by which a basket on level 7 has hidden the controls and opened the
    // next zone, so the absence of both means something here.
    until(filled, 2.0);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_TRUE(scene.active("Canvas"));
    EXPECT_FALSE(zones[1]->activeSelf());
}

TEST_F(DestinationTest, BasketOnLevelSevenHidesTheControlsAndOpensTheNextZone) {
    build(7, {"basket", "box"});
    const double filled = fillZone(0);
    until(filled, 1.4);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_FALSE(scene.active("Canvas/RadialProgressBar"));
    EXPECT_EQ(fill->fillAmount, 0.0f);
    EXPECT_TRUE(GameConstants::secondObjectiveCleared);
    EXPECT_TRUE(zones[1]->activeSelf());
}

TEST_F(DestinationTest, BoxOnLevelThreeSwitchesOffAndNothingElse) {
    build(3, {"box", "box"});
    const double filled = fillZone(0);
    // Outlasts the delays of about 6.8 and 7.3 s that the other levels use, so no follow-up can
    // still be waiting.
    until(filled, 10.0);
    EXPECT_TRUE(scene.active("Canvas"));
    EXPECT_TRUE(scene.active("Goat/Model"));
    EXPECT_FALSE(zones[1]->activeSelf());
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST_F(DestinationTest, CompleteTwiceCompletesOnce) {
    build(7, {"box"});
    auto& dp = *zones[0]->getComponent<DestinationPoint>();
    dp.Complete();
    EXPECT_TRUE(dp.completeTimeCheck);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    // Closes the panel by hand. Otherwise the last check could not tell a second completion from
    // the first one's open panel.
    scene.gpm().toggleComplatePanel(false);
    dp.Complete();
    // Both calls write the log line, but only the first completes the level. A repeat is harmless
    // to the analytics count.
    EXPECT_EQ(scene.count("log", "DP Complete"), 2);
    EXPECT_EQ(scene.count("analytics", "LevelComplete_levelNumber_7"), 1);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST_F(DestinationTest, ZoneWithoutControllerWarnsAndNeverCrashes) {
    build(7, {"basket"});
    zones[0]->getComponent<DestinationPoint>()->gpm = nullptr;
    goTo(0);
    scene.run(1.0f);
    EXPECT_GE(scene.at("warn", "Zone0: DestinationPoint.gpm is not set; the ring does nothing"), 0);
    // Called directly, because a zone without its controller never fills a ring that would lead to
    // them. Both must return without touching the missing controller.
    zones[0]->getComponent<DestinationPoint>()->startGarbageScene();
    zones[0]->getComponent<DestinationPoint>()->Complete();
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

} // namespace
