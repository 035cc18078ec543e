// The levels' hazards as a player meets them, in the real gameplay scene: the sign chain on
// level 3 that a running ram breaks and a walking one does not, and free mode's swing barrier
// and boom gate, which move as their state machines play.
#include "app/controls_feed.h"
#include "app/session.h"
#include "engine/anim/animation.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/joints.h"
#include "game/state/game_constants.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class GamePlayRun : public ::testing::Test {
protected:
    void open(int level) {
        pondrage::SessionOptions o;
        o.prefsFile = dir_.path() / "prefs.json";
        o.analyticsFile = dir_.path() / "analytics.jsonl";
        session_ = std::make_unique<pondrage::Session>(o);
        std::string error;
        ASSERT_TRUE(session_->init(error)) << error;
        engine().log().setChannelEnabled("ui", false);
        game::GameConstants::activeLevel = level;
        ASSERT_TRUE(session_->open("GamePlay"));
        feed_ = std::make_unique<pondrage::ControlsFeed>(engine());
        frames(2);
        // The player reads the objective and closes the box, which brings back the controls.
        ASSERT_TRUE(feed_->press("Canvas/ObjectiveBox/Close"));
        frames(2);
    }
    engine::Engine& engine() { return session_->engine(); }
    engine::Object& object(const std::string& path) {
        engine::Object* o = engine().findObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session_->frame();
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    bool shown(const std::string& path) {
        const engine::Object* o = engine().findObject(path);
        return o && o->activeInHierarchy();
    }

    test_support::TempDir dir_{"pondrage-hazards"};
    std::unique_ptr<pondrage::Session> session_;
    std::unique_ptr<pondrage::ControlsFeed> feed_;
};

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
