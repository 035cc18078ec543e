// The levels' hazards as a player meets them, in the real gameplay scene: the sign chain on
// level 3 that a running ram breaks and a walking one does not, and free mode's swing barrier
// and boom gate, which move as their state machines play.
#include "engine/anim/animation.h"
#include "engine/physics/joints.h"
#include "gameplay_run.h"
#include "tests/support/param_name.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using play_test::GamePlayRun;

namespace {

struct Ram {
    const char* name;
    float sideways; ///< metres off the chain's line
    float yaw;      ///< degrees off head-on
};

class SignChainRam : public GamePlayRun, public ::testing::WithParamInterface<Ram> {
protected:
    /// Lines the goose up 14 m short of the chain and drives it through, walking or running.
    /// True when a link broke.
    bool ram(bool running) {
        open(3);
        engine::Object& goose = object("Goose");
        const engine::Vec3 chain = object("Levels/Level3/SignChain").position();
        goose.setEulerAngles({0.0f, GetParam().yaw, 0.0f});
        goose.setPosition(engine::Vec3{chain.x + GetParam().sideways, 0.6f, chain.z} -
                          goose.forward() * 14.0f);
        feed_->hold("Gas");
        if (running) {
            frames(30); // the run button shows once the goose walks
            EXPECT_TRUE(feed_->down("Canvas/Controls/Run"));
        }
        bool broke = false;
        for (int i = 0; i < 4 * 60 && !broke; ++i) {
            frames(1);
            for (const char* link : {"Link1", "Link2", "Link3"})
                broke |= object(std::string("Levels/Level3/SignChain/") + link)
                             .getComponent<engine::HingeJoint>()
                             ->isBroken();
        }
        return broke;
    }
};

TEST_P(SignChainRam, WalkingIntoItHoldsTheChain) {
    EXPECT_FALSE(ram(false));
    frames(2);
    EXPECT_FALSE(shown("Canvas/LevelFailPanel"));
}

TEST_P(SignChainRam, RunningIntoItBreaksTheChainAndFailsTheLevel) {
    ASSERT_TRUE(ram(true));
    frames(2);
    EXPECT_TRUE(shown("Canvas/LevelFailPanel"));
}

INSTANTIATE_TEST_SUITE_P(Rams, SignChainRam,
                         ::testing::Values(Ram{"head-on", 0.0f, 0.0f},
                                           Ram{"half a metre left", -0.5f, 0.0f},
                                           Ram{"half a metre right, angled", 0.5f, 10.0f},
                                           Ram{"angled the other way", 0.0f, -10.0f}),
                         [](const auto& info) { return test_support::paramName(info.param.name); });

/// Degrees from `from` to `to` the short way, -180 to 180.
float turnBetween(float from, float to) {
    return std::remainder(to - from, 360.0f);
}

TEST_F(GamePlayRun, TurningOntoATargetNinetyDegreesAwayTakesAboutASecondAtWalkingPace) {
    open(1);
    engine::Object& goose = object("Goose");
    engine::Object& camera = object("Main Camera");
    goose.setEulerAngles({0.0f, 0.0f, 0.0f});
    goose.setPosition({0.0f, 0.6f, -30.0f});
    feed_->hold("Gas");
    seconds(2.0f); // up to walking pace, the camera settled behind
    // A target straight out to the right: the keyboard's full right turn until the goose faces
    // it, then straight on. The turn is done when the goose faces it and the camera looks
    // along the same way.
    const float bearing = goose.eulerAngles().y + 90.0f;
    auto steer = [&](float s) {
        feed_->setAxis("Horizontal", s);
        feed_->setAxis("SteeringWheel", s);
        if (s > 0.0f)
            feed_->hold("Right");
        else
            feed_->release("Right");
    };
    steer(1.0f);
    int frame = 0;
    bool steering = true;
    for (; frame < 5 * 60; ++frame) {
        frames(1);
        const float gooseOff = turnBetween(goose.eulerAngles().y, bearing);
        if (steering && gooseOff < 3.0f) {
            steer(0.0f);
            steering = false;
        }
        if (!steering && std::abs(gooseOff) < 5.0f &&
            std::abs(turnBetween(camera.eulerAngles().y, bearing)) < 5.0f)
            break;
    }
    const float taken = static_cast<float>(frame + 1) / 60.0f;
    EXPECT_GT(taken, 0.7f);
    EXPECT_LT(taken, 1.3f);
}

constexpr const char* kArm = "Levels/Level7/Hazards/SwingBarrier/Arm";

float armYaw(engine::Object& arm) {
    return arm.localEulerAngles().y;
}

TEST_F(GamePlayRun, SwingBarrierSwingsAcrossAndBackOnItsPeriod) {
    open(7);
    engine::Object& goose = object("Goose");
    goose.setPosition({0.0f, 0.6f, 0.0f}); // far from the barrier
    engine::Object& arm = object(kArm);
    // Its period is 2 s: still for two, across by the third, back by the fifth.
    seconds(1.5f);
    EXPECT_NEAR(armYaw(arm), 0.0f, 0.5f);
    seconds(2.0f);
    EXPECT_NEAR(armYaw(arm), 90.0f, 0.5f);
    seconds(2.0f);
    EXPECT_NEAR(armYaw(arm), 0.0f, 0.5f);
}

TEST_F(GamePlayRun, SwingBarrierSweepsIntoTheGooseStopsAndFailsTheLevel) {
    open(7);
    engine::Object& goose = object("Goose");
    engine::Object& arm = object(kArm);
    // Standing just clear of the arm at rest, where its sweep passes.
    const engine::Vec3 pivot = arm.position();
    goose.setEulerAngles({0.0f, 0.0f, 0.0f});
    goose.setPosition({pivot.x, 0.6f, pivot.z + 2.0f});
    seconds(1.5f);
    EXPECT_FALSE(shown("Canvas/LevelFailPanel"));
    seconds(1.5f);
    // Struck mid-sweep: the arm stops where it hit, and stays there.
    const float struck = armYaw(arm);
    EXPECT_GT(struck, 5.0f);
    EXPECT_LT(struck, 85.0f);
    EXPECT_EQ(object("Levels/Level7/Hazards/SwingBarrier").getComponent<engine::Animator>()->speed,
              0.0f);
    seconds(1.0f);
    EXPECT_FLOAT_EQ(armYaw(arm), struck);
    seconds(2.0f);
    EXPECT_TRUE(shown("Canvas/LevelFailPanel"));
}

TEST_F(GamePlayRun, BoomGateLiftsWhenTheGooseComesUpToIt) {
    open(7);
    object("Levels/Level7/Race").setActive(true); // the race stage is on
    engine::Object& hinge = object("Levels/Level7/Race/BoomGate/Hinge");
    seconds(1.0f);
    EXPECT_NEAR(hinge.localEulerAngles().z, 0.0f, 0.5f);
    object("Goose").setPosition(object("Levels/Level7/Race/BoomGate").position() -
                                engine::Vec3{0.0f, 0.9f, 0.0f});
    seconds(2.0f);
    EXPECT_NEAR(hinge.localEulerAngles().z, 80.0f, 0.5f);
    // Nothing lowers it again.
    seconds(6.0f);
    EXPECT_NEAR(hinge.localEulerAngles().z, 80.0f, 0.5f);
}

} // namespace
