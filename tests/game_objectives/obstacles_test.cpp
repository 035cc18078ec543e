// Obstacles, hazards, the breakable chain and the health icons in the gameplay scene.

#include "engine/anim/animation.h"
#include "engine/physics/colliders.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "game/objectives/obstacles.h"
#include "tests/game_level/level_scene.h"

#include <gtest/gtest.h>

namespace {

using game::GameConstants;
using level_test::LevelScene;

// Builds one obstacle under a swinging parent and hands entrants to it directly. The delays that
// follow a strike run on the scene's own frames.
class ObstacleTest : public ::testing::Test {
protected:
    // The tag selects what a strike does: "obstacle" fails the level and "End" completes it.
    // `isAnimator` also lets the strike stop the parent's animator.
    void build(const std::string& tag, bool isAnimator = false) {
        scene.options.extra = [this, tag, isAnimator](engine::Scene& s,
                                                      game::GamePlayManager& gpm) {
            gpm.crashSound = &s.createObject("Crash").addComponent<engine::AudioSource>();
            gpm.goat->setTag("Player");
            goatBody = &gpm.goat->addComponent<engine::RigidBody>();
            goatBody->setUseGravity(false);
            gpm.goat->addComponent<engine::BoxCollider>();
            engine::Object& swing = s.createObject("Swing");
            // The animator sits on the parent, not on the arm, so the obstacle has to look upwards
            // to find it.
            swingAnimator = &swing.addComponent<engine::Animator>();
            obstacleObject = &s.createObject("Arm", &swing);
            obstacleObject->setTag(tag);
            renderer = &obstacleObject->addComponent<engine::MeshRenderer>();
            renderer->mesh = "crate";
            // "kerb" is the normal look that the blink must return to; "warning", set below, is
            // the other half of the blink.
            renderer->setMaterials({"kerb"});
            obstacle = &obstacleObject->addComponent<game::Obstacles>();
            obstacle->gpm = &gpm;
            obstacle->materialToRender = "warning";
            obstacle->isAnimator = isAnimator;
        };
        scene.open(2);
        scene.dialog().hideObjBox();
        scene.frame();
    }
    // Calls the handler without physics or any check of state, so a test can strike again at any
    // moment, even while the goose is held.
    void enter(engine::Object& who) { obstacle->onTriggerEnter(who); }
    engine::Object& goat() const { return scene.obj("Goat"); }
    // Unscaled time keeps running when a panel freezes the game, so until() still comes to an end.
    double now() const { return scene.engine.time().unscaledTime; }
    void until(double from, double seconds) {
        while (now() - from < seconds - 1e-4)
            scene.frame();
    }

    LevelScene scene{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    engine::RigidBody* goatBody = nullptr;
    engine::Animator* swingAnimator = nullptr;
    engine::Object* obstacleObject = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    game::Obstacles* obstacle = nullptr;
};

TEST_F(ObstacleTest, StrikeFreezesTheGooseBlinksAndFailsAtThreeSeconds) {
    build("obstacle");
    const double t0 = now();
    enter(goat());
    EXPECT_TRUE(goatBody->isKinematic());
    EXPECT_EQ(scene.gpm().crashSound->playCount(), 1);
    EXPECT_GE(scene.at("log", "player triggered False"), 0);
    EXPECT_GE(scene.at("log", "Arm OnTriggerEnter Goat"), 0);
    // Warning for the first half second, normal for the next, and so on.
    const struct {
        // The samples fall in the middle of each half second, away from the switches at 0.5, 1.0,
        // 1.5 and 2.0 s, so a frame more or less does not change the result.
        double at;
        const char* material;
    } blink[] = {
        {0.25, "warning"}, {0.75, "kerb"}, {1.25, "warning"}, {1.75, "kerb"}, {2.25, "warning"}};
    for (const auto& b : blink) {
        until(t0, b.at);
        EXPECT_EQ(renderer->material(), b.material) << "at " << b.at << " s";
    }
    until(t0, 2.95);
    EXPECT_FALSE(scene.active("LevelFailPanel"));
    until(t0, 3.05);
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    // Unlike the end volume, a strike leaves the controls showing.
    EXPECT_TRUE(scene.active("Canvas"));
}

TEST_F(ObstacleTest, TwoStrikesASecondApartFailOnce) {
    build("obstacle");
    const double t0 = now();
    enter(goat());
    until(t0, 1.0);
    enter(goat());
    // The second strike is not ignored: it sounds again and starts a fail of its own, due at 4 s.
    // The first one opens the panel at 3 s and freezes game time, so the second never comes due.
    EXPECT_EQ(scene.gpm().crashSound->playCount(), 2);
    until(t0, 3.05);
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    // The second pending fail waits in frozen game time.
    scene.run(5.0f);
    EXPECT_EQ(scene.count("analytics", "LevelFail_levelNumber_2"), 1);
}

TEST_F(ObstacleTest, TwoStrikesAreOneFailedOutcome) {
    build("obstacle");
    enter(goat());
    scene.run(1.0f);
    enter(goat());
    scene.run(8.0f);
    // Stops the test on a wrong size, because the next check reads element 0.
    ASSERT_EQ(scene.outcomes.size(), 1u);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(scene.outcomes[0], (game::LevelOutcome{2, game::LevelOutcome::Result::Failed,
                                                     game::FailReason::ObstacleHit}));
}

TEST_F(ObstacleTest, StrikeStopsTheAnimatorAboveWhenAsked) {
    build("obstacle", true);
    enter(goat());
    // The swing is stopped by setting its speed to zero, so it holds the pose it was struck in.
    EXPECT_EQ(swingAnimator->speed, 0.0f);
    EXPECT_GE(scene.at("log", "player triggered True"), 0);
    EXPECT_GE(scene.at("log", "stop"), 0);
}

TEST_F(ObstacleTest, OtherEntrantsOnlyWriteTheirName) {
    build("obstacle");
    engine::Object& cat = scene.engine.activeScene()->createObject("Cat");
    enter(cat);
    // Runs past the three seconds a strike takes to fail the level, so a fail started by the cat
    // would have shown.
    scene.run(4.0f);
    EXPECT_GE(scene.at("log", "Arm OnTriggerEnter Cat"), 0);
    EXPECT_FALSE(scene.active("LevelFailPanel"));
    EXPECT_FALSE(goatBody->isKinematic());
}

TEST_F(ObstacleTest, EndVolumeHidesTheControlsAndCompletesThreeSecondsLater) {
    build("End");
    const double t0 = now();
    enter(goat());
    // Checked without a frame in between: controls and goose are stopped by the entry itself, and
    // only the completion waits.
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_TRUE(goatBody->isKinematic());
    until(t0, 2.95);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    until(t0, 3.05);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    EXPECT_TRUE(scene.active("Canvas"));
}

TEST_F(ObstacleTest, EntrantWithoutABodyIsWarnedAboutAndTheStrikeGoesOn) {
    build("obstacle");
    engine::Object& ghost = scene.engine.activeScene()->createObject("Ghost");
    // The tag alone makes the ghost count as the player. With no body to freeze, that step is
    // skipped with a warning, and the fail still comes after three seconds.
    ghost.setTag("Player");
    enter(ghost);
    EXPECT_GE(scene.at("warn", "Swing/Arm: Ghost has no body to hold; it keeps moving"), 0);
    scene.run(3.1f);
    EXPECT_TRUE(scene.active("LevelFailPanel"));
}

// ---------------------------------------------------------------- hazards

TEST(AnimationSetTest, GoBackFlipsOnItsPeriodAndGoUpStaysOnceThePoleIsReached) {
    LevelScene scene("animation_set");
    engine::Animator* animator = nullptr;
    game::AnimationSet* hazard = nullptr;
    // Captures locals by reference, which works because the hook runs inside open(), while they
    // are still in scope.
    scene.options.extra = [&](engine::Scene& s, game::GamePlayManager&) {
        engine::Object& pole = s.createObject("Pole");
        pole.setTag("pole");
        animator = &pole.addComponent<engine::Animator>();
        // Both parameters are declared up front, since the test reads them before the hazard has
        // set either to true.
        animator->parameters = {"goBack", "goUp"};
        hazard = &pole.addComponent<game::AnimationSet>();
        hazard->animator = animator;
        // With a period of 2 s, goBack turns true at 2 s, false at 4 s and true again at 6 s. The
        // samples below sit 0.1 s on either side of the flips.
        hazard->time = 2.0f;
    };
    scene.open(2);
    const double t0 = scene.engine.time().time;
    const struct {
        double at;
        bool goBack;
    } timeline[] = {{1.9, false}, {2.1, true}, {3.9, true}, {4.1, false}, {6.1, true}};
    engine::Object& goose = scene.engine.activeScene()->createObject("Goose");
    goose.setTag("Player");
    for (const auto& step : timeline) {
        // Game time this time, not real time, to match the clock the period is read against.
        while (scene.engine.time().time - t0 < step.at)
            scene.frame();
        EXPECT_EQ(animator->getBool("goBack"), step.goBack) << "at " << step.at << " s";
        // The goose first touches the pole at the 3.9 s sample and again at 4.1 and 6.1 s. goUp
        // must be false before that and true from then on, whichever way goBack flips.
        if (step.at > 3.0) hazard->onTriggerEnter(goose);
        EXPECT_EQ(animator->getBool("goUp"), step.at > 3.0);
    }
}

TEST(ChainBreakTest, JointBreakingAtFifteenHundredFailsOnTheNextFrame) {
    LevelScene scene("chain_break");
    scene.options.extra = [](engine::Scene& s, game::GamePlayManager&) {
        engine::Object& link = s.createObject("Link");
        link.addComponent<game::ChainBreak>();
    };
    scene.open(2);
    // Stands in for the physics breaking the joint, so the hook's effect can be checked without a
    // real load.
    scene.obj("Link").getComponent<game::ChainBreak>()->onJointBreak(1500.0f);
    EXPECT_GE(scene.at("log", "chain broke: 1500"), 0);
    EXPECT_TRUE(GameConstants::isLevelFail);
    // The break only raises the flag. The panel opens when the next frame acts on it, hence the
    // closed panel here and the open one after frame().
    EXPECT_FALSE(scene.active("LevelFailPanel"));
    scene.frame();
    EXPECT_TRUE(scene.active("LevelFailPanel"));
}

TEST(ChainBreakTest, RammedChainBreaksAndFailsTheLevel) {
    LevelScene scene("chain_rammed");
    engine::RigidBody* link2 = nullptr;
    scene.options.extra = [&](engine::Scene& s, game::GamePlayManager&) {
        engine::Object& chain = s.createObject("Chain");
        chain.setPosition({0, 5, 0});
        // Null for the first link, whose hinge therefore has no connected body; the second link's
        // hinge is tied to the first.
        engine::RigidBody* above = nullptr;
        for (int i = 0; i < 2; ++i) {
            engine::Object& link = s.createObject("Link" + std::to_string(i), &chain);
            link.setLocalPosition({0, -static_cast<float>(i), 0});
            auto& body = link.addComponent<engine::RigidBody>();
            link.addComponent<engine::BoxCollider>().setSize({0.3f, 0.8f, 0.3f});
            auto& hinge = link.addComponent<engine::HingeJoint>();
            // Half a metre above the link's centre. The links hang 1 m apart, so the second hinge
            // lies midway between the two centres.
            hinge.anchor = {0, 0.5f, 0};
            hinge.connectedBody = above;
            hinge.breakForce = 1500.0f;
            link.addComponent<game::ChainBreak>();
            above = &body;
            // Overwritten on each pass, so it ends up as the lowest link, the one that is rammed.
            link2 = &body;
        }
    };
    scene.open(2);
    // The chain first has to bear its own weight for a second, or the later break would prove
    // nothing about the blow.
    scene.run(1.0f);
    EXPECT_FALSE(scene.active("LevelFailPanel"));             // hanging holds
    link2->addForce({400, 0, 0}, engine::ForceMode::Impulse); // a goose at full tilt
    scene.run(0.5f);
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    EXPECT_GE(scene.count("analytics", "LevelFail_levelNumber_2"), 1);
}

// ---------------------------------------------------------------- health icons

struct HealthCase {
    const char* name;
    std::vector<int> counts; ///< hitCount at each changeHealth call
    // Read by index for all five icons, so each case must list exactly five values.
    std::vector<bool> shown; ///< health1 .. health5 afterwards
};

class UserHealthTest : public ::testing::TestWithParam<HealthCase> {};

TEST_P(UserHealthTest, HidesTheIconTheCountStandsFor) {
    LevelScene scene(GetParam().name);
    game::UserHealth* health = nullptr;
    std::vector<engine::Object*> icons;
    scene.options.extra = [&](engine::Scene& s, game::GamePlayManager&) {
        engine::Object& hud = s.createObject("Health");
        health = &hud.addComponent<game::UserHealth>();
        for (int i = 1; i <= 5; ++i)
            icons.push_back(&s.createObject("Health" + std::to_string(i), &hud));
        // The vector counts from 0 and the icons from 1, so icons[0] is health1.
        health->health1 = icons[0];
        health->health2 = icons[1];
        health->health3 = icons[2];
        health->health4 = icons[3];
        health->health5 = icons[4];
    };
    scene.open(7);
    for (int c : GetParam().counts) {
        // The count is set by hand before each call, because changeHealth() takes no argument and
        // reads the shared value.
        GameConstants::hitCount = c;
        health->changeHealth();
    }
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(icons[i]->activeSelf(), GetParam().shown[i]) << "health" << i + 1;
}

// A count n from 1 to 5 hides icon 6 - n: 1 hides health5 and 5 hides health1, while 0 and 6 hide
// none. Icons are not shown again, so OneToFive ends with all of them off, and repeating 2 just
// hides health4 once more.
INSTANTIATE_TEST_SUITE_P(
    Counts, UserHealthTest,
    ::testing::Values(HealthCase{"Zero", {0}, {true, true, true, true, true}},
                      HealthCase{"Six", {6}, {true, true, true, true, true}},
                      HealthCase{"One", {1}, {true, true, true, true, false}},
                      HealthCase{"Five", {5}, {false, true, true, true, true}},
                      HealthCase{"TwiceTwo", {2, 2}, {true, true, true, false, true}},
                      HealthCase{
                          "OneToFive", {1, 2, 3, 4, 5}, {false, false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
