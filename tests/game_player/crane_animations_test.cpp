// The machines' joints: each selected joint turned by factor x rate, its angle clamped into its
// range with the other two pinned; the machine chosen by activeCharacter; the drill switch.

#include "engine/anim/animation.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/player/crane_animations.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using engine::Vec3;
using game::CraneAnimations;
using game::GameConstants;

float gap(float a, float b) {
    return std::abs(engine::wrapDegrees(a - b + 180.0f) - 180.0f);
}

class CraneTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    engine::MemorySink sink{engine.log()};
    CraneAnimations* crane = nullptr;
    engine::Object* drill = nullptr;

    CraneTest() { GameConstants::resetForNewProcess(); }
    ~CraneTest() override { GameConstants::resetForNewProcess(); }

    /// Every joint of every machine, each authored at `start` (local Euler angles).
    void build(const Vec3& start) {
        engine.scenes().add("Machines", [this, start](engine::Scene& s, std::vector<std::string>&) {
            engine::Object& root = s.createObject("Machine");
            crane = &root.addComponent<CraneAnimations>();
            for (engine::Ref<engine::Object> CraneAnimations::*part :
                 {&CraneAnimations::cutterMainBody, &CraneAnimations::cutterHand,
                  &CraneAnimations::cutterTool, &CraneAnimations::hammerMainBody,
                  &CraneAnimations::hammerHand, &CraneAnimations::hammerTool,
                  &CraneAnimations::excavatorMainBody, &CraneAnimations::excavatorHand,
                  &CraneAnimations::excavatorTool, &CraneAnimations::excavatorScoop,
                  &CraneAnimations::truckBasket}) {
                engine::Object& joint = s.createObject("Joint", &root);
                joint.setLocalEulerAngles(start);
                crane->*part = &joint;
            }
            drill = &s.createObject("Drill", &root);
            drill->addComponent<engine::Animator>().parameters = {"isTrue"};
            crane->drill = drill;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Machines"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(1.0f / 60.0f);
    }
    void expectAngles(const engine::Ref<engine::Object>& joint, const Vec3& expected) {
        ASSERT_TRUE(joint);
        const Vec3 e = joint->localEulerAngles();
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(gap(e[i], expected[i]), 1e-2f) << "axis " << i << ": " << e[i];
    }
};

struct JointCase {
    const char* name;
    int machine;
    engine::Ref<engine::Object> CraneAnimations::*joint;
    Vec3 authored;
    Vec3 held;
};

class JointRangeTest : public CraneTest, public ::testing::WithParamInterface<JointCase> {};

TEST_P(JointRangeTest, IsHeldInItsRangeWithTheOtherAnglesPinned) {
    const JointCase& c = GetParam();
    GameConstants::activeCharacter = c.machine;
    build(c.authored);
    frames(1);
    expectAngles(crane->*c.joint, c.held);
    frames(5);
    expectAngles(crane->*c.joint, c.held);
}

using C = CraneAnimations;
INSTANTIATE_TEST_SUITE_P(
    Joints, JointRangeTest,
    ::testing::Values(
        JointCase{
            "CutterHandBelowRangeGoesToLowerBound", 1, &C::cutterHand, {30, 0, 0}, {50, 0, 0}},
        JointCase{"CutterHandAtUprightStays", 1, &C::cutterHand, {80, 0, 0}, {80, 0, 0}},
        // A pitch past 90 reads back mirrored (100 as 80 with yaw and roll 180): the kept x is
        // 80 and the flip is pinned away.
        JointCase{
            "CutterHandPastUprightReadsBackMirrored", 1, &C::cutterHand, {100, 0, 0}, {80, 0, 0}},
        JointCase{"CutterBodyKeepsZPinsXAndY", 1, &C::cutterMainBody, {10, 20, 50}, {0, 0, 50}},
        JointCase{"CutterBodyJustBelowZeroClampsToTheTop",
                  1,
                  &C::cutterMainBody,
                  {0, 0, -2},
                  {0, 0, 100}},
        JointCase{"ExcavatorToolJustBelowZeroClampsToTheTop",
                  3,
                  &C::excavatorTool,
                  {-2, 0, 0},
                  {60, 0, 0}},
        JointCase{"HammerHandKeepsYInRange", 2, &C::hammerHand, {0, 60, 15}, {0, 45, 0}},
        JointCase{"HammerToolBelowRange", 2, &C::hammerTool, {0, 1, 0}, {0, 2, 0}},
        JointCase{
            "ExcavatorBodyUpToHundredThirty", 3, &C::excavatorMainBody, {0, 0, 125}, {0, 0, 125}},
        JointCase{"ExcavatorScoopBelowRange", 3, &C::excavatorScoop, {1, 0, 0}, {2, 0, 0}},
        JointCase{"TruckBasketPinsYAtMinus90", 4, &C::truckBasket, {0, 30, 70}, {0, 270, 70}},
        JointCase{"TruckBasketBelowRange", 4, &C::truckBasket, {0, 0, 10}, {0, 270, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CraneTest, OnlyTheSelectedMachineIsHandled) {
    GameConstants::activeCharacter = 2;
    build({30.0f, 0.0f, 0.0f});
    frames(2);
    expectAngles(crane->cutterHand, {30, 0, 0}); // a cutter joint: left alone
    expectAngles(crane->hammerHand, {0, 5, 0});
}

TEST_F(CraneTest, NoMachineForCharactersOutsideOneToFourOrDuringEntry) {
    for (int character : {0, 5}) {
        GameConstants::activeCharacter = character;
        build({30.0f, 10.0f, 200.0f});
        frames(3);
        expectAngles(crane->cutterHand, {30, 10, 200});
        expectAngles(crane->truckBasket, {30, 10, 200});
    }
    GameConstants::activeCharacter = 1;
    GameConstants::entryCheck = true;
    build({30.0f, 10.0f, 200.0f});
    frames(3);
    expectAngles(crane->cutterHand, {30, 10, 200});
}

TEST_F(CraneTest, AJointTurnsByFactorTimesRateEachFrameUntilItsBound) {
    GameConstants::activeCharacter = 3;
    build({30.0f, 0.0f, 0.0f});
    crane->setRates(0.0f, 2.0f, 0.0f, 0.0f); // hand: 5 x 2 = 10 degrees a frame
    frames(1);
    expectAngles(crane->excavatorHand, {40, 0, 0});
    frames(2);
    expectAngles(crane->excavatorHand, {60, 0, 0});
    frames(10);
    expectAngles(crane->excavatorHand, {65, 0, 0});
    // Down 10 a frame: 55, 45, ... 5; the next step reads back as 355 and so clamps to the top.
    crane->setRates(0.0f, -2.0f, 0.0f, 0.0f);
    frames(6);
    expectAngles(crane->excavatorHand, {5, 0, 0});
    frames(1);
    expectAngles(crane->excavatorHand, {65, 0, 0});
}

TEST_F(CraneTest, TheBasketTurnsWithTheBodyRate) {
    GameConstants::activeCharacter = 4;
    build({0.0f, 0.0f, 60.0f});
    crane->setRates(1.0f, 0.0f, 0.0f, 0.0f); // basket factor 5 x body rate 1
    frames(2);
    expectAngles(crane->truckBasket, {0, 270, 70});
}

TEST_F(CraneTest, DrillSwitchSetsTheAnimatorAndTheSharedFlag) {
    build({0.0f, 0.0f, 0.0f});
    crane->playDrill(true);
    EXPECT_TRUE(drill->getComponent<engine::Animator>()->getBool("isTrue"));
    EXPECT_TRUE(GameConstants::drillerCheck);
    crane->playDrill(false);
    EXPECT_FALSE(drill->getComponent<engine::Animator>()->getBool("isTrue"));
    EXPECT_FALSE(GameConstants::drillerCheck);
}

TEST_F(CraneTest, AMissingJointOfTheSelectedMachineWarnsOnceAndTheOthersStillMove) {
    GameConstants::activeCharacter = 1;
    build({30.0f, 0.0f, 0.0f});
    crane->cutterMainBody = nullptr;
    crane->drill = nullptr;
    frames(5);
    expectAngles(crane->cutterHand, {50, 0, 0});
    crane->playDrill(true); // no drill: a warning, the flag still follows
    EXPECT_TRUE(GameConstants::drillerCheck);
    EXPECT_EQ(sink.texts("warn").size(), 2u) << ::testing::PrintToString(sink.texts("warn"));
}

} // namespace

// A held joint reads the same rotation frame after frame, and its angles are then the ones
// worked out before; a joint turned from outside between frames, or a machine changed, must
// still be read afresh.
TEST_F(CraneTest, AJointMovedBetweenFramesIsReadAfresh) {
    GameConstants::activeCharacter = 1;
    build({30.0f, 0.0f, 0.0f});
    frames(3);
    expectAngles(crane->cutterHand, {50, 0, 0});
    enum class How { Euler, Rotation, Turn };
    struct Move {
        How how;
        Vec3 to;
        Vec3 held;
    };
    const Move moves[] = {
        {How::Euler, {80, 20, 0}, {80, 0, 0}},
        {How::Rotation, {55, 0, 10}, {55, 0, 0}},
        {How::Turn, {20, 0, 0}, {75, 0, 0}},
        // 75 turned down by 70 reads back as 5: the bottom of the range.
        {How::Turn, {-70, 0, 0}, {50, 0, 0}},
    };
    for (const Move& m : moves) {
        engine::Object& hand = *crane->cutterHand.get();
        if (m.how == How::Euler)
            hand.setLocalEulerAngles(m.to);
        else if (m.how == How::Rotation)
            hand.setLocalRotation(engine::eulerToQuat(m.to));
        else
            hand.rotate(engine::kRight, m.to.x);
        frames(1);
        expectAngles(crane->cutterHand, m.held);
        frames(2);
        expectAngles(crane->cutterHand, m.held);
    }
    // Another machine from the next frame: its joints are held from their authored angles.
    GameConstants::activeCharacter = 2;
    frames(1);
    expectAngles(crane->hammerHand, {0, 5, 0});
    expectAngles(crane->cutterHand, {50, 0, 0});
}
