// The goose's animation controller on a small scene: a goose root with a body, a collider and a
// vehicle controller, the model with its clips under it, and the run button. Throttle values go
// in through the on-screen controls, as a player's thumb would.

#include "engine/anim/animation.h"
#include "engine/base/log.h"
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle.h"
#include "game/player/animation_loader.h"
#include "game/state/game_constants.h"
#include "tests/support/param_name.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kWalkLength = 1.2f;

using game::AnimationLoader;

class AnimationLoaderTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    engine::MemorySink sink{engine.log()};
    engine::Object* root = nullptr;
    engine::Object* model = nullptr;
    engine::Object* runButton = nullptr;
    engine::RigidBody* body = nullptr;
    engine::VehicleController* drive = nullptr;
    engine::ClipPlayer* clips = nullptr;
    AnimationLoader* anim = nullptr;

    void SetUp() override {
        game::GameConstants::resetForNewProcess();
        engine.scenes().add("Test", [this](engine::Scene& s, std::vector<std::string>&) {
            engine::Object& ground = s.createObject("Ground");
            ground.addComponent<engine::PlaneCollider>();
            root = &s.createObject("Goose");
            root->setTag("Player");
            root->setPosition({0.0f, 0.5f, 0.0f});
            body = &root->addComponent<engine::RigidBody>();
            body->setMass(50.0f);
            root->addComponent<engine::BoxCollider>();
            drive = &root->addComponent<engine::VehicleController>();
            model = &s.createObject("Model", root);
            clips = &model->addComponent<engine::ClipPlayer>();
            clips->clipNames = {"Walk", "Walk (1)", "IdleEat", "IdleFlapWings"};
            // Lengths pair with clipNames by position: Walk 1.2 s, Walk (1) 0.8 s, IdleEat 2 s,
            // IdleFlapWings 0.5 s. The last is shorter than the 0.75 s attack lock, yet the attack
            // test expects it to remain the current clip throughout.
            clips->clipLengths = {kWalkLength, 0.8f, 2.0f, 0.5f};
            engine::Object& canvas = s.createObject("Canvas");
            runButton = &s.createObject("RunButton", &canvas);
            // The loader sits on the canvas and is handed only the model and the run button; the
            // body and vehicle controller the tests watch are on the goose root, the model's
            // parent.
            anim = &canvas.addComponent<AnimationLoader>();
            anim->goat = model;
            anim->runbutton = runButton;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Test"));
    }

    void axis(float v) { engine.service<engine::Controls>()->setAxis("Vertical", v); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kFrame);
    }
    void seconds(double s) {
        // Stops 0.1 ms early so that rounding in the summed frame times cannot add a frame: 1 s is
        // 60 ticks, not 61. The loop watches engine time, so it would never end while that time
        // stands still; a frozen game has to be stepped with frames.
        const double end = engine.time().time + s - 1e-4;
        while (engine.time().time < end)
            engine.tick(kFrame);
    }
    const engine::AnimationClip& clip(const char* name) { return *clips->clip(name); }
    std::string playing() const {
        const engine::AnimationClip* c = clips->current();
        return c ? c->name : "";
    }
};

// ---------------------------------------------------------------- the bands

struct Band {
    float value;
    AnimationLoader::Gait gait;
};

class AnimationLoaderBands : public AnimationLoaderTest,
                             public ::testing::WithParamInterface<Band> {};

TEST_P(AnimationLoaderBands, PicksTheGait) {
    using Gait = AnimationLoader::Gait;
    const Band band = GetParam();
    // The band is checked twice, first on the plain function and then through the stick and a
    // whole frame, which also shows that an axis value of 1.2 arrives unclamped.
    EXPECT_EQ(AnimationLoader::gaitFor(band.value), band.gait);

    // Start from the opposite of what the band should leave behind, and a top speed no band
    // writes, so every write shows.
    body->setKinematic(band.gait != Gait::Stand);
    runButton->setActive(band.gait == Gait::Stand);
    // 55 differs from the walk's 30 and the run's 40, so finding 55 afterwards proves that
    // Backward and Stand leave the top speed alone.
    drive->topSpeed = 55.0f;
    axis(band.value);
    frames(1);

    switch (band.gait) {
    case Gait::Forward:
        EXPECT_EQ(playing(), "Walk");
        EXPECT_FLOAT_EQ(clip("Walk").speed, 1.0f);
        EXPECT_FALSE(body->isKinematic());
        EXPECT_FLOAT_EQ(drive->topSpeed, 30.0f);
        EXPECT_TRUE(runButton->activeSelf());
        break;
    case Gait::Backward:
        EXPECT_EQ(playing(), "Walk");
        EXPECT_FLOAT_EQ(clip("Walk").speed, -1.0f);
        EXPECT_FALSE(body->isKinematic());
        EXPECT_FLOAT_EQ(drive->topSpeed, 55.0f);
        EXPECT_FALSE(runButton->activeSelf());
        break;
    case Gait::Stand:
        EXPECT_EQ(playing(), "IdleEat");
        EXPECT_TRUE(body->isKinematic());
        EXPECT_FLOAT_EQ(drive->topSpeed, 55.0f);
        EXPECT_FALSE(runButton->activeSelf());
        break;
    }
}

std::string gaitName(AnimationLoader::Gait gait) {
    switch (gait) {
    case AnimationLoader::Gait::Forward:
        return "Forward";
    case AnimationLoader::Gait::Backward:
        return "Backward";
    case AnimationLoader::Gait::Stand:
        return "Stand";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(
    Edges, AnimationLoaderBands,
    ::testing::Values(
        Band{0.1f, AnimationLoader::Gait::Forward}, Band{0.09f, AnimationLoader::Gait::Stand},
        Band{1.0f, AnimationLoader::Gait::Forward}, Band{1.2f, AnimationLoader::Gait::Stand},
        Band{0.0f, AnimationLoader::Gait::Stand}, Band{-0.005f, AnimationLoader::Gait::Stand},
        Band{-0.01f, AnimationLoader::Gait::Backward}, Band{-1.0f, AnimationLoader::Gait::Backward},
        Band{-1.2f, AnimationLoader::Gait::Stand},
        Band{std::numeric_limits<float>::quiet_NaN(), AnimationLoader::Gait::Stand}),
    [](const auto& info) {
        return "Axis_" + test_support::paramName(info.param.value) + "_" +
               gaitName(info.param.gait);
    });

TEST_F(AnimationLoaderTest, ReadsTheAxisTheDrivingSettingsName) {
    engine.service<engine::VehicleSettings>()->verticalAxis = "Throttle";
    axis(0.5f); // "Vertical" is no longer the throttle
    frames(1);
    EXPECT_EQ(playing(), "IdleEat");
    engine.service<engine::Controls>()->setAxis("Throttle", 0.5f);
    frames(1);
    EXPECT_EQ(playing(), "Walk");
}

// ---------------------------------------------------------------- walking

TEST_F(AnimationLoaderTest, HoldingReverseKeepsTheWalkClipAtItsEnd) {
    axis(-0.6f);
    // 90 frames are 1.5 s, longer than the 1.2 s clip, so a clip merely played backwards would
    // have reached its start. The bound allows one frame of backward play before the next reset:
    // 1.2 - 0.0168, about 1.183 s.
    for (int i = 0; i < 90; ++i) {
        frames(1);
        // Left alone the clip would run back a frame each frame; it is put back every frame.
        EXPECT_GE(clip("Walk").time, kWalkLength - kFrame * 1.01f) << "frame " << i;
        EXPECT_FALSE(body->isKinematic());
    }
    EXPECT_EQ(playing(), "Walk");
    // The body moved backwards on its own (the vehicle package drives it).
    EXPECT_LT(drive->forwardSpeed(), -0.5f);
}

TEST_F(AnimationLoaderTest, StandingPinsTheGooseWhereItIs) {
    axis(1.0f);
    seconds(1.0);
    ASSERT_GT(drive->forwardSpeed(), 1.0f);
    axis(0.0f);
    frames(1);
    // Taken after the first standing frame, since the goose may still move until that frame pins
    // it. From there the speed it had gathered must not carry it on.
    const engine::Vec3 at = root->position();
    seconds(1.0);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_NEAR(glm::length(root->position() - at), 0.0f, 1e-4f);
    EXPECT_FALSE(runButton->activeSelf());
}

TEST_F(AnimationLoaderTest, ReverseKeepsTheRunTopSpeedUntilTheNextForwardFrame) {
    // run and idle act at once, without a tick. idle gives control back to the stick but leaves
    // the top speed at 40; of the three bands only Forward writes 30 again.
    anim->run();
    EXPECT_FLOAT_EQ(drive->topSpeed, 40.0f);
    anim->idle();
    axis(-0.5f);
    frames(30);
    EXPECT_FLOAT_EQ(drive->topSpeed, 40.0f);
    axis(0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(drive->topSpeed, 30.0f);
}

// ---------------------------------------------------------------- one-shot actions

TEST_F(AnimationLoaderTest, AttackDuringARunEndsItAfterTheLock) {
    axis(0.5f);
    frames(5);
    anim->run();
    frames(30);
    EXPECT_EQ(playing(), "Walk (1)");
    EXPECT_FLOAT_EQ(clip("Walk (1)").speed, 2.0f);
    EXPECT_FLOAT_EQ(drive->topSpeed, 40.0f);

    const double t0 = engine.time().time;
    anim->attacking();
    EXPECT_TRUE(anim->isAttacking);
    EXPECT_EQ(playing(), "IdleFlapWings");
    // Adding kFrame keeps the loop to frames that end before the lock does: 0.75 s is 45 frames,
    // so it runs 44 and leaves the 45th for the check below. The stick stays at 0.5 all along, and
    // an update that read it would switch to Walk and a top speed of 30.
    while (engine.time().time - t0 + kFrame < 0.75 - 1e-4) {
        frames(1);
        EXPECT_FALSE(anim->updateCheck);
        EXPECT_EQ(playing(), "IdleFlapWings");
        EXPECT_FLOAT_EQ(drive->topSpeed, 40.0f);
    }
    frames(1); // the restore falls due in this frame, after the frame's update
    EXPECT_TRUE(anim->updateCheck);
    // updateCheck is true again, but this frame's update had already passed under the lock, so the
    // flap is still the current clip.
    EXPECT_EQ(playing(), "IdleFlapWings");
    frames(1); // input decides again
    EXPECT_EQ(playing(), "Walk");
    EXPECT_FLOAT_EQ(drive->topSpeed, 30.0f);
    // The attack flag is the button's business, not the lock's.
    EXPECT_TRUE(anim->isAttacking);
    anim->notAttacking();
    EXPECT_FALSE(anim->isAttacking);
    EXPECT_EQ(playing(), "Walk");
}

TEST_F(AnimationLoaderTest, RunStartedWithinTheAttackLockIsEndedEarly) {
    axis(0.0f);
    frames(2);
    const double t0 = engine.time().time;
    anim->attacking();
    seconds(0.3);
    // The attack's restore, due 0.75 s after t0, is not cancelled by run, so this run lasts about
    // 0.45 s.
    anim->run();
    EXPECT_EQ(playing(), "Walk (1)");
    while (engine.time().time - t0 < 0.75 - 1e-4)
        frames(1);
    frames(1);
    // Not 0.75 s of running: the attack's restore handed the goose back to the stick.
    EXPECT_TRUE(anim->updateCheck);
    EXPECT_EQ(playing(), "IdleEat");
    EXPECT_TRUE(body->isKinematic());
    EXPECT_LT(engine.time().time - t0, 0.75 + 3 * kFrame);
}

TEST_F(AnimationLoaderTest, HowlFreezesTheGooseAsItIsForItsLock) {
    axis(0.5f);
    frames(10);
    ASSERT_EQ(playing(), "Walk");
    const double t0 = engine.time().time;
    anim->Howl();
    EXPECT_TRUE(anim->ishowling);
    axis(0.0f); // would stand, pin and hide the button
    // The lock is 2.75 s, or 165 frames, and the loop covers 164. ASSERT stops at the first bad
    // frame instead of reporting the same failure for each one.
    while (engine.time().time - t0 + kFrame < 2.75 - 1e-4) {
        frames(1);
        ASSERT_EQ(playing(), "Walk");
        ASSERT_FALSE(body->isKinematic());
        ASSERT_FLOAT_EQ(drive->topSpeed, 30.0f);
        ASSERT_TRUE(runButton->activeSelf());
    }
    anim->notHowl();
    EXPECT_FALSE(anim->ishowling);
    EXPECT_FALSE(anim->updateCheck); // releasing the button does not end the lock
    // The lock runs out in the first frame, after its update; the second frame is the first to
    // read the released stick.
    frames(2);
    EXPECT_TRUE(anim->updateCheck);
    EXPECT_EQ(playing(), "IdleEat");
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(runButton->activeSelf());
}

TEST_F(AnimationLoaderTest, RunWithoutIdleLasts) {
    anim->run();
    // The values visit Stand, Backward, Forward and Stand for 5 s each: run blocks the stick for
    // all 20 s, with no lock that runs out, until idle is called.
    for (float v : {0.0f, -0.5f, 0.8f, 0.0f}) {
        axis(v);
        seconds(5.0);
        EXPECT_FALSE(anim->updateCheck);
        EXPECT_EQ(playing(), "Walk (1)");
        EXPECT_FLOAT_EQ(drive->topSpeed, 40.0f);
    }
    anim->idle();
    EXPECT_EQ(playing(), "IdleEat");
    EXPECT_TRUE(anim->updateCheck);
}

TEST_F(AnimationLoaderTest, PendingRestoreWaitsWhileTheGameIsFrozen) {
    anim->attacking();
    frames(10);
    engine.time().timeScale = 0.0f;
    // 120 frames would be 2 s of play, well past the 0.75 s lock, so a restore that counted frames
    // would fire here. After the thaw about 0.58 s of the lock is left.
    frames(120);
    EXPECT_FALSE(anim->updateCheck);
    engine.time().timeScale = 1.0f;
    seconds(0.75);
    EXPECT_TRUE(anim->updateCheck);
}

TEST_F(AnimationLoaderTest, MissingModelWarnsOnceAndDoesNothing) {
    anim->goat = nullptr;
    axis(0.5f);
    frames(10);
    anim->run();
    anim->levelcomplete();
    int warnings = 0;
    // Ten updates and two direct calls must give this text just once, while the missing gpm gets a
    // line of its own.
    for (const std::string& w : sink.texts("warn"))
        if (w == "AnimationLoader on Canvas: goat is not set") ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(sink.has("warn", "AnimationLoader on Canvas: gpm is not set"));
    EXPECT_EQ(playing(), "");
}

} // namespace
