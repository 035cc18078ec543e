// The results of the level just played on the complete and failed panels: the level, the time it
// took, the targets destroyed and the stars by the time left (kept as the level's best), or why it
// failed, whatever asked for the fail.
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/render/components.h"
#include "game/level/level_results.h"
#include "game/objectives/barrel_hit.h"
#include "game/objectives/check_points.h"
#include "game/objectives/obstacles.h"
#include "game/state/level_stars.h"
#include "level_scene.h"

#include <gtest/gtest.h>

namespace {

using game::FailReason;
using game::GameConstants;
using level_test::LevelScene;

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

const engine::Vec4 kLit = game::stars::kLit;

// Adds a LevelResults component and its labels and star images to the panels of a LevelScene. A
// test sets content if it needs targets, calls open, arranges the time left or the hits, then ends
// the level and reads the panel.
class Results : public ::testing::Test {
public:
    LevelScene scene{testName()};
    game::LevelResults* results = nullptr;
    // Owned by the scene's objects; the pointers last as long as the loaded scene does.
    std::vector<engine::Image*> stars;
    // Optional extra objects for the level under test, built after the results widgets. Set it
    // before open.
    std::function<void(engine::Scene&, game::GamePlayManager&, engine::Object& level)> content;

    void open(int level) {
        // Runs at every load of the scene, not just the first, so the level is captured by value:
        // a reload calls this long after open has returned.
        scene.options.extra = [this, level](engine::Scene& s, game::GamePlayManager& gpm) {
            engine::Object& complete = *gpm.levelCompletePanel;
            engine::Object& failed = *gpm.levelFailPanel;
            auto label = [&s](const std::string& name, engine::Object& parent) {
                return &s.createObject(name, &parent).addComponent<engine::Label>();
            };
            results = &s.createObject("Results").addComponent<game::LevelResults>();
            results->timer = gpm.time;
            results->lm = gpm.lm;
            results->completeLevel = label("Level", complete);
            results->completeTime = label("Time", complete);
            results->completeTargets = label("Targets", complete);
            // A reload builds three new images. Without the clear, the list would hold six, the
            // first three pointing into the scene that was replaced.
            stars.clear();
            for (int i = 1; i <= 3; ++i)
                stars.push_back(&s.createObject("Star" + std::to_string(i), &complete)
                                     .addComponent<engine::Image>());
            results->stars = stars;
            results->failLevel = label("Level", failed);
            results->failReason = label("Reason", failed);
            // Levels count from 1 and the list from 0, so level 7 is entry 6; a level outside 1 to
            // 7 has no entry here.
            if (content) content(s, gpm, *gpm.lm->levels[level - 1]);
        };
        scene.open(level);
    }
    // Counts by exact colour: a star is lit when its image has the same colour as kLit.
    int lit() const {
        int n = 0;
        for (const engine::Image* s : stars)
            n += s->color.rgba == kLit ? 1 : 0;
        return n;
    }
    // Puts n barrels under the level root, named Barrel0 to Barrel(n-1), which are the paths
    // countBarrel looks up.
    static void barrels(engine::Scene& s, engine::Object& level, int n) {
        for (int i = 0; i < n; ++i) {
            engine::Object& o = s.createObject("Barrel" + std::to_string(i), &level);
            o.setTag("barrel");
            o.addComponent<game::barrelHit>();
        }
    }
    game::Obstacles& obstacle(int level) const {
        return *scene.obj("Levels/Level" + std::to_string(level) + "/Arm")
                    .getComponent<game::Obstacles>();
    }
    // Marks a barrel as already counted by setting its flag directly, so no collision has to be
    // played out.
    void countBarrel(int level, int i) const {
        scene.obj("Levels/Level" + std::to_string(level) + "/Barrel" + std::to_string(i))
            .getComponent<game::barrelHit>()
            ->oneTimeCheck = true;
    }
};

TEST_F(Results, TheCompletePanelShowsTheLevelTimeTargetsAndStars) {
    // Three barrels stand in the level, yet the panel is expected to read 2 / 2: level 1 shows a
    // total of its own, not the number of barrels placed.
    content = [](engine::Scene& s, game::GamePlayManager&, engine::Object& l) { barrels(s, l, 3); };
    open(1);
    countBarrel(1, 0);
    countBarrel(1, 2);
    // 277 s are left, so 83 s were used, shown as 1:23. 277 / 360 is about 0.77, above the half
    // that earns three stars.
    scene.timer().timeLeft = 360.0f - 83.0f; // 1:23 in
    scene.gpm().LevelComplete();
    EXPECT_EQ(scene.label("LevelCompletePanel/Level"), "Level 1");
    EXPECT_EQ(scene.label("LevelCompletePanel/Time"), "Time 1:23");
    EXPECT_EQ(scene.label("LevelCompletePanel/Targets"), "Barrels destroyed 2 / 2");
    EXPECT_EQ(lit(), 3) << "277 of 360 s left";
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("levelStars1", 0), 3);
    EXPECT_TRUE(scene.trace.has("prefs", "set levelStars1=3"));
    // The panels' labels are the player's: the trace holds only the stored stars.
    EXPECT_EQ(scene.trace.indexOf("ui", "text LevelCompletePanel/Time \"Time 1:23\""), -1);
}

// Plays level 3 twice in one scene fixture: first with 170 s left for three stars, then with 10 s
// left for one. The panel must show the latest run while the stored value keeps the better one.
TEST_F(Results, AReplayNeverLowersTheBestStars) {
    open(3);
    scene.timer().timeLeft = 170.0f;
    scene.gpm().LevelComplete();
    ASSERT_EQ(scene.engine.service<engine::Prefs>()->getInt("levelStars3", 0), 3);
    GameConstants::activeLevel = 3;
    // The load runs the builder again, so the stars and results pointers now refer to the new
    // scene's widgets.
    scene.engine.loadSceneNow("GamePlay");
    scene.frame();
    scene.frame();
    scene.timer().timeLeft = 10.0f;
    // Counted before the second finish, because the first run already wrote this line once;
    // comparing counts also catches a needless rewrite of the same best.
    const int writes = scene.count("prefs", "set levelStars3=3");
    scene.gpm().LevelComplete();
    EXPECT_EQ(lit(), 1) << "this run's stars are shown";
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("levelStars3", 0), 3)
        << "the best is kept";
    EXPECT_EQ(scene.count("prefs", "set levelStars3=3"), writes);
    EXPECT_EQ(scene.trace.indexOf("prefs", "set levelStars3=1"), -1);
}

TEST_F(Results, FreeModeCountsEveryTargetItHas) {
    // Unlike level 1, free mode takes its total from the targets present: four barrels, one
    // counted, gives 1 / 4.
    content = [](engine::Scene& s, game::GamePlayManager&, engine::Object& l) { barrels(s, l, 4); };
    open(7);
    countBarrel(7, 1);
    scene.gpm().LevelComplete();
    EXPECT_EQ(scene.label("LevelCompletePanel/Level"), "Free mode");
    EXPECT_EQ(scene.label("LevelCompletePanel/Targets"), "Barrels destroyed 1 / 4");
}

struct StarCase {
    float left, limit;
    int stars;
};

// Both limits include their boundary: 180 of 360 is exactly half and still earns three stars, 90
// is exactly a quarter and still earns two. Just below each, a star is lost. Running out of time
// still gives one star, and so does a limit of 0, where no share can be worked out.
TEST(Stars, ByTheShareOfTheLimitLeft) {
    const StarCase cases[] = {{360, 360, 3},   {180, 360, 3}, {179.9f, 360, 2}, {90, 360, 2},
                              {89.9f, 360, 1}, {0, 360, 1},   {100, 0, 1}};
    for (const StarCase& c : cases)
        EXPECT_EQ(game::stars::forTimeLeft(c.left, c.limit), c.stars)
            << c.left << " of " << c.limit;
}

/// Each way a level fails, what the failed panel says and the reason the outcome carries.
struct FailCase {
    const char* name;
    int level;
    // Called once the level is open and the objective box is hidden; it must bring the fail about
    // before it returns, running frames itself if the fail takes time.
    std::function<void(Results&)> fail;
    FailReason reason;
    const char* text;
};

// Results already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FailReasons : public Results, public ::testing::WithParamInterface<FailCase> {
public:
    // Builds the source of every kind of failure in whichever level is opened, so a case only has
    // to set one off. Must be called before open, which is what runs the content.
    void buildFailures() {
        content = [](engine::Scene& s, game::GamePlayManager& gpm, engine::Object& l) {
            s.createObject("Link", &l).addComponent<game::ChainBreak>();
            engine::Object& finish = s.createObject("RivalFinish", &l);
            finish.setTag("enemyFinish");
            auto& rival = finish.addComponent<game::EnemyCheckPoints>();
            rival.gpm = &gpm;
            rival.nextCheckPoint = &finish;
            rival.enemyHitCount = 1;
            s.createObject("Rival", &l).setTag("enemy");
            engine::Object& arm = s.createObject("Arm", &l);
            arm.setTag("obstacle");
            arm.addComponent<engine::MeshRenderer>().mesh = "crate";
            auto& obstacle = arm.addComponent<game::Obstacles>();
            obstacle.gpm = &gpm;
            obstacle.materialToRender = "warning";
            gpm.goat->setTag("Player");
            // The fixture scene has no ground, so with gravity on the goose would fall while a
            // case runs its frames.
            gpm.goat->addComponent<engine::RigidBody>().setUseGravity(false);
        };
    }
};

TEST_P(FailReasons, TheFailedPanelSaysWhy) {
    const FailCase& c = GetParam();
    buildFailures();
    open(c.level);
    scene.dialog().hideObjBox();
    c.fail(*this);
    ASSERT_TRUE(scene.active("LevelFailPanel"));
    // Exactly one outcome: this guards the index below and also catches a fail that is announced
    // twice.
    ASSERT_EQ(scene.outcomes.size(), 1u);
    EXPECT_EQ(scene.outcomes[0].reason, c.reason);
    EXPECT_EQ(scene.label("LevelFailPanel/Reason"), c.text);
    EXPECT_EQ(scene.label("LevelFailPanel/Level"),
              c.level == 7 ? "Free mode" : "Level " + std::to_string(c.level));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailReasons,
    ::testing::Values(FailCase{"TimeUp", 3,
                               [](Results& r) {
                                   r.scene.timer().startTimer(2.0f);
                                   // 180 frames, a full second beyond the two-second countdown.
                                   r.scene.run(3.0f);
                                   EXPECT_EQ(r.scene.label("TimerShow"), "0:00")
                                       << "not a frozen 0:01";
                               },
                               FailReason::TimeUp, "Time is up!"},
                      FailCase{"ChainBroke", 3,
                               [](Results& r) {
                                   // Calls the joint callback directly, so no chain has to be
                                   // loaded until it snaps.
                                   r.scene.obj("Levels/Level3/Link")
                                       .getComponent<game::ChainBreak>()
                                       ->onJointBreak(1600.0f);
                                   r.scene.frame();
                               },
                               FailReason::ChainBroke, "The chain broke!"},
                      FailCase{"RivalFinishedFirst", 7,
                               [](Results& r) {
                                   // The object passed in is the one tagged enemy, which stands
                                   // for the rival reaching the finish.
                                   r.scene.obj("Levels/Level7/RivalFinish")
                                       .getComponent<game::EnemyCheckPoints>()
                                       ->onTriggerEnter(r.scene.obj("Levels/Level7/Rival"));
                               },
                               FailReason::RivalFinished, "The rival finished first!"},
                      FailCase{"ObstacleHit", 2,
                               [](Results& r) {
                                   r.obstacle(2).onTriggerEnter(r.scene.obj("Goat"));
                                   // A strike does not fail the level at once. These 186 frames
                                   // carry the scene just past three seconds, by which time the
                                   // fail must have come.
                                   r.scene.run(3.1f);
                               },
                               FailReason::ObstacleHit, "An obstacle stopped you!"},
                      // Struck, then the countdown runs out before the strike's fail is due: the
                      // fail the player saw came from the clock.
                      FailCase{"TimeRunsOutWhileAStrikeIsPending", 2,
                               [](Results& r) {
                                   r.scene.timer().startTimer(2.5f);
                                   r.obstacle(2).onTriggerEnter(r.scene.obj("Goat"));
                                   // 120 frames, well short of the 186 that the plain strike case
                                   // waits, so the expected reason is the clock's even though the
                                   // strike came first.
                                   r.scene.run(2.0f);
                               },
                               FailReason::TimeUp, "Time is up!"},
                      FailCase{"NoReasonGiven", 4, [](Results& r) { r.scene.gpm().GameOver(); },
                               FailReason::Unknown, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
