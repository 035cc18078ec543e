// Checkpoint chains in the gameplay scene: who may pass which marker, the finish count on the
// label, completion at the second finish pass and the rival's per-finish counts. Entries are
// handed to the markers as the physics world would; the rival's laps run on real physics.

#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "game/objectives/check_points.h"
#include "game/objectives/rival_driver.h"
#include "tests/game_level/level_scene.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using game::CheckPoints;
using game::EnemyCheckPoints;
using game::GameConstants;
using level_test::LevelScene;

/// A scene on level 2 (or `level`) with a loop of two player markers (Flag -> Finish -> Flag), two
/// rival finishes and a rival chain, and a few entrants to hand to them.
class ChainTest : public ::testing::Test {
protected:
    // The hook is only stored here and runs inside open(), so it has to be assigned before the
    // scene opens. The constructor body runs after the null initialisers of the members below, so
    // the pointers the hook writes are not reset afterwards.
    explicit ChainTest(const std::string& name = "chain", int level = 2) : scene(name) {
        scene.options.extra = [this, level](engine::Scene& s, game::GamePlayManager& gpm) {
            engine::Object* root = s.find("Levels/Level" + std::to_string(level));
            label = &s.createObject("RaceCount").addComponent<engine::Label>();
            flag = &s.createObject("Flag", root);
            flag->setTag("checkPoint");
            finish = &s.createObject("Finish", root);
            finish->setTag("Finish");
            // The loop starts with the flag on and the finish off, so the finish can be entered
            // only after a pass of the flag has switched it on.
            finish->setActive(false);
            auto& f = flag->addComponent<CheckPoints>();
            f.gpm = &gpm;
            f.nextCheckPoint = finish;
            auto& fin = finish->addComponent<CheckPoints>();
            fin.gpm = &gpm;
            fin.nextCheckPoint = flag;
            // Only the finish gets the label. Passing the flag leaves the count alone, so the flag
            // needs no text.
            fin.text = label;
            for (int i = 0; i < 2; ++i) {
                engine::Object& r = s.createObject("RivalFinish" + std::to_string(i), root);
                r.setTag("enemyFinish");
                auto& e = r.addComponent<EnemyCheckPoints>();
                e.gpm = &gpm;
                e.nextCheckPoint = &r; // straight back to itself: a one-marker loop
                rivalFinish[i] = &r;
            }
            // "enemy" is the rival and "Enemy" is traffic. The tags differ only in case, and the
            // map keeps them as separate keys.
            for (const char* t : {"Player", "enemy", "Enemy"}) {
                engine::Object& o = s.createObject(std::string("Entrant_") + t);
                o.setTag(t);
                entrants[t] = &o;
            }
        };
        scene.open(level);
    }

    // Calls the trigger handlers directly, without a physics step. The isLive() check stands in
    // for the physics world: an inactive marker gets no entry, and the tests for passed markers
    // rely on that. A tag that has no entrant makes at() throw.
    void enter(engine::Object& marker, const std::string& who) {
        for (const auto& c : marker.components())
            if (c->isLive()) c->onTriggerEnter(*entrants.at(who));
    }
    // Dereferences without a null check, so `i` must be 0 or 1, the two rival finishes that the
    // hook builds.
    EnemyCheckPoints& rival(int i) const {
        return *rivalFinish[i]->getComponent<EnemyCheckPoints>();
    }

    LevelScene scene;
    // The scene creates these objects, and the fixture only borrows pointers to them. They are
    // valid once open() has run.
    engine::Label* label = nullptr;
    engine::Object* flag = nullptr;
    engine::Object* finish = nullptr;
    engine::Object* rivalFinish[2] = {nullptr, nullptr};
    std::map<std::string, engine::Object*> entrants;
};

// ---------------------------------------------------------------- who passes what

struct PassCase {
    // Serves both as the scene's name and as the suffix of the test's name, so it must be unique
    // and made of letters, digits or underscores.
    const char* name;
    const char* markerTag;
    bool rivalMarker; ///< an EnemyCheckPoints marker, else a CheckPoints one
    const char* entrant;
    // True means that the marker switches off and its next one on; false means that both stay as
    // they were.
    bool passes;
};

class ChainPassTest : public ChainTest, public ::testing::WithParamInterface<PassCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() may already be
    // used here.
    ChainPassTest() : ChainTest(GetParam().name) {}
};

// Each case builds its own pair of markers beside the fixture's loop. From the loop it takes just
// the label and the entrants.
TEST_P(ChainPassTest, OnlyTheRightRunnerPassesAMarker) {
    const PassCase& c = GetParam();
    engine::Scene& s = *scene.engine.activeScene();
    engine::Object& marker = s.createObject("Marker", s.find("Levels/Level2"));
    engine::Object& next = s.createObject("Next", s.find("Levels/Level2"));
    // Starts inactive, so finding it active afterwards can only come from a pass.
    next.setActive(false);
    marker.setTag(c.markerTag);
    if (c.rivalMarker) {
        auto& m = marker.addComponent<EnemyCheckPoints>();
        m.gpm = &scene.gpm();
        m.nextCheckPoint = &next;
    } else {
        auto& m = marker.addComponent<CheckPoints>();
        m.gpm = &scene.gpm();
        m.nextCheckPoint = &next;
        // Set for flags too, which do not need it, so that the cases tagged "Finish" have a label
        // to write to.
        m.text = label;
    }
    scene.frame();
    enter(marker, c.entrant);
    // The two checks mirror each other. For GooseAtFlag the marker must be off and the next one
    // on; for RivalAtFlag the marker stays on and the next one off. A marker that vanished without
    // opening its successor would fail the second check.
    EXPECT_EQ(marker.activeSelf(), !c.passes);
    EXPECT_EQ(next.activeSelf(), c.passes);
}

// A pass depends on the component, the marker's tag and the entrant's tag together. The last case
// shows it: a rival marker tagged like a player's flag turns away even the rival.
INSTANTIATE_TEST_SUITE_P(
    Tags, ChainPassTest,
    ::testing::Values(PassCase{"GooseAtFlag", "checkPoint", false, "Player", true},
                      PassCase{"RivalAtFlag", "checkPoint", false, "enemy", false},
                      PassCase{"TrafficAtFlag", "checkPoint", false, "Enemy", false},
                      PassCase{"GooseAtFinish", "Finish", false, "Player", true},
                      PassCase{"RivalAtFinish", "Finish", false, "enemy", false},
                      PassCase{"RivalAtRivalMarker", "enemyCheckPoints", true, "enemy", true},
                      PassCase{"TrafficAtRivalMarker", "enemyCheckPoints", true, "Enemy", false},
                      PassCase{"GooseAtRivalMarker", "enemyCheckPoints", true, "Player", false},
                      PassCase{"RivalAtRivalFinish", "enemyFinish", true, "enemy", true},
                      PassCase{"GooseAtRivalFinish", "enemyFinish", true, "Player", false},
                      PassCase{"RivalMarkerTaggedLikeFlag", "checkPoint", true, "enemy", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the finish count

TEST_F(ChainTest, FirstFinishShowsOneOfTwoSecondCompletesAtOnce) {
    // The finish is off at the start, so each lap has to enter the flag first. Lap one raises the
    // count from 0 to 1, and lap two brings it to the target of 2.
    enter(*flag, "Player");
    enter(*finish, "Player");
    EXPECT_EQ(label->text(), "1 / 2");
    EXPECT_GE(scene.at("log", "hitcount: 1"), 0);
    EXPECT_FALSE(finish->activeSelf());
    EXPECT_TRUE(flag->activeSelf()); // the loop leads back
    EXPECT_FALSE(scene.active("LevelCompletePanel"));

    enter(*flag, "Player");
    enter(*finish, "Player");
    EXPECT_EQ(label->text(), "2 / 2");
    // No delay: the panel is open before another frame runs.
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    // An exact count, so a completion reported twice would fail here as well as one not reported.
    EXPECT_EQ(scene.count("analytics", "LevelComplete_levelNumber_2"), 1);
}

/// On level 7 nothing but the objectives completes the level.
class FreeModeChainTest : public ChainTest {
protected:
    FreeModeChainTest() : ChainTest("chain7", 7) {}
};

TEST_F(FreeModeChainTest, CountRaisedByBarrelsFirstReadsThreeOfTwoAndNeverCompletes) {
    // Set once the scene is open, so the laps start from 2 and the finish passes read 3, 4 and 5.
    // The count never stands at the target of 2 when a finish is passed, so the level stays open
    // and the label ends at "5 / 2".
    GameConstants::hitCount = 2; // two barrels counted earlier in the level
    scene.frame();
    for (int lap = 0; lap < 3; ++lap) {
        enter(*flag, "Player");
        enter(*finish, "Player");
        scene.frame();
    }
    EXPECT_EQ(label->text(), "5 / 2");
    EXPECT_GE(scene.at("log", "hitcount: 3"), 0);
    // Leaves time for a delayed completion to show itself before the panel is checked.
    scene.run(8.0f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST_F(ChainTest, PassedMarkerCannotBePassedUntilTheChainComesBack) {
    enter(*flag, "Player");
    // The flag is off now: the physics delivers nothing to an inactive marker.
    enter(*flag, "Player");
    EXPECT_TRUE(finish->activeSelf());
    // Still zero, because only a finish raises the count and the flag is no finish.
    EXPECT_EQ(GameConstants::hitCount, 0);
}

// ---------------------------------------------------------------- the rival's finishes

TEST_F(ChainTest, RivalPassingTwoFinishesOnceEachDoesNotFail) {
    // Each rival finish keeps its own count. Two finishes passed once each therefore stand at 1
    // and 1, not at a shared 2, and the level goes on.
    enter(*rivalFinish[0], "enemy");
    enter(*rivalFinish[1], "enemy");
    scene.frame();
    EXPECT_EQ(rival(0).enemyHitCount, 1);
    EXPECT_EQ(rival(1).enemyHitCount, 1);
    EXPECT_FALSE(scene.active("LevelFailPanel"));
    EXPECT_EQ(scene.count("log", "enemyHitCount: 1"), 2);
}

TEST_F(ChainTest, RivalPassingOneFinishTwiceFailsAtOnce) {
    enter(*rivalFinish[0], "enemy");
    EXPECT_TRUE(rivalFinish[0]->activeSelf()); // it leads back to itself
    // This second entry is delivered only because the marker is active again. Being its own next
    // marker, it must be switched off before the next one is switched on; the other way round it
    // would end up off.
    enter(*rivalFinish[0], "enemy");
    EXPECT_GE(scene.at("log", "enemyHitCount: 2"), 0);
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    EXPECT_EQ(scene.count("analytics", "LevelFail_levelNumber_2"), 1);
    EXPECT_EQ(rival(1).enemyHitCount, 0);
}

TEST_F(ChainTest, MarkerWithNoNextWarnsAndEndsTheChain) {
    flag->getComponent<CheckPoints>()->nextCheckPoint = nullptr;
    finish->getComponent<CheckPoints>()->text = nullptr;
    enter(*flag, "Player");
    // The flag goes off even with nothing to switch on after it, so a chain with a missing link
    // stops here for good.
    EXPECT_FALSE(flag->activeSelf());
    EXPECT_GE(scene.at("warn", "Levels/Level2/Flag: CheckPoints.nextCheckPoint is not set; the "
                               "chain ends here"),
              0);
    // With the link cut, nothing opens the finish. The test does it by hand, or enter() would skip
    // the inactive marker.
    finish->setActive(true);
    enter(*finish, "Player");
    EXPECT_GE(scene.at("warn", "Levels/Level2/Finish: CheckPoints.text is not set"), 0);
    // The pass is counted although there is no label to show it on.
    EXPECT_EQ(GameConstants::hitCount, 1);
}

// ---------------------------------------------------------------- the rival drives its chain

TEST(RivalDriverTest, RivalLeftAloneRunsItsChainTwiceAndFailsTheLevel) {
    LevelScene scene("rival_laps");
    scene.options.extra = [](engine::Scene& s, game::GamePlayManager& gpm) {
        engine::Object* level = s.find("Levels/Level3");
        engine::Object& markers = s.createObject("RivalMarkers", level);
        // Three corners of a 20 m square, with the rival starting at the fourth. The way to the
        // second finish pass is 20 + 20 + 20 + 28 + 20 + 20 = 128 m between centres, or 16 s at 8
        // m/s, a little above the 15 s bound at the end.
        const engine::Vec3 at[] = {{20, 1, 0}, {20, 1, 20}, {0, 1, 20}};
        engine::Object* m[3];
        for (int i = 0; i < 3; ++i) {
            m[i] = &s.createObject("M" + std::to_string(i), &markers);
            m[i]->setPosition(at[i]);
            // Only the third marker is a finish, so one lap adds one to the rival's count.
            m[i]->setTag(i == 2 ? "enemyFinish" : "enemyCheckPoints");
            auto& box = m[i]->addComponent<engine::BoxCollider>();
            box.setTrigger(true);
            box.setSize({4, 3, 4});
            // Only the first marker starts active, so the passes have to come in the order M0, M1,
            // M2.
            m[i]->setActive(i == 0);
        }
        // A second loop, because each marker points to the one after it, which must exist by then.
        // (i + 1) % 3 leads from M2 back to M0.
        for (int i = 0; i < 3; ++i) {
            auto& e = m[i]->addComponent<EnemyCheckPoints>();
            e.gpm = &gpm;
            e.nextCheckPoint = m[(i + 1) % 3];
        }
        engine::Object& rival = s.createObject("Rival", level);
        rival.setTag("enemy");
        // Half the box's height of 1.5 m, so its underside lies at y = 0.
        rival.setPosition({0, 0.75f, 0});
        rival.addComponent<engine::RigidBody>().setKinematic(true);
        rival.addComponent<engine::BoxCollider>().setSize({2, 1.5f, 4});
        auto& driver = rival.addComponent<game::RivalDriver>();
        driver.markers = &markers;
        driver.speed = 8.0f;
    };
    scene.open(3);
    // One lap is about 20 + 20 + 20 + 28 m: two in well under 40 s at 8 m/s.
    for (int i = 0; i < 40 * 60 && !scene.active("LevelFailPanel"); ++i)
        scene.frame();
    // The loop also ends after 2400 frames without a fail, so this check tells the two endings
    // apart.
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    // One line for each count: the same finish was passed twice, and no pass was counted double.
    EXPECT_EQ(scene.count("log", "enemyHitCount: 1"), 1);
    EXPECT_EQ(scene.count("log", "enemyHitCount: 2"), 1);
    EXPECT_GT(scene.engine.time().time, 15.0); // it drove round, it did not jump
}

} // namespace
