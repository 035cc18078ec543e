// Characters that aim a limb or face a target: the two-bone solver, the IK pass in the frame,
// AimScript after the animation, MyLookAt, and a missing rig or target.

#include "engine/anim/animation.h"
#include "engine/anim/two_bone_ik.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/player/aim_script.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using engine::Vec3;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// ---- the solver

struct ReachCase {
    const char* name;
    Vec3 target;
    bool reachable;
};

class TwoBoneTest : public ::testing::TestWithParam<ReachCase> {};

// Both bones are sqrt(0.3² + 0.05²), about 0.304 long, so the arm reaches about 0.608 from the
// shoulder. Moving the elbow point here shifts that limit and may change which targets in the
// table count as reachable.
TEST_P(TwoBoneTest, ReachesWhatItCanAndStretchesTowardTheRestKeepingBoneLengths) {
    // An arm along +x, elbow slightly bent toward -z: shoulder, elbow, hand.
    const Vec3 root{0.0f, 1.5f, 0.0f}, mid{0.3f, 1.5f, -0.05f}, end{0.6f, 1.5f, 0.0f};
    const float upper = glm::length(mid - root), lower = glm::length(end - mid);
    const ReachCase& c = GetParam();
    const engine::TwoBoneSolution s = engine::solveTwoBone(root, mid, end, c.target);
    ASSERT_TRUE(finite(s.mid) && finite(s.end));
    EXPECT_NEAR(glm::length(s.mid - root), upper, 1e-4f);
    EXPECT_NEAR(glm::length(s.end - s.mid), lower, 1e-4f);
    // The turns carry the bones onto the solved positions.
    EXPECT_NEAR(glm::length(root + s.upperTurn * (mid - root) - s.mid), 0.0f, 1e-4f);
    // The lower bone hangs from the upper one, so upperTurn carries it first and lowerTurn is
    // applied on top, from the left. A caller that sets world rotations has to combine the two
    // turns in this same order.
    EXPECT_NEAR(glm::length(s.mid + s.lowerTurn * (s.upperTurn * (end - mid)) - s.end), 0.0f,
                1e-4f);
    if (c.reachable) {
        EXPECT_NEAR(glm::length(s.end - c.target), 0.0f, 1e-3f);
    } else {
        // Normalising works here because the target that coincides with the shoulder is marked
        // reachable and takes the other branch; its zero vector has no direction.
        const Vec3 toward = glm::normalize(c.target - root);
        EXPECT_NEAR(glm::dot(glm::normalize(s.end - root), toward), 1.0f, 1e-4f);
        EXPECT_NEAR(glm::length(s.end - root), upper + lower, 1e-3f);
    }
}

// Distance from the shoulder, against the reach of 0.608, decides the flag: InFrontAndDown is
// about 0.52 away, AlmostStraight 0.59, FarOutOfReach about 5.6. FoldedOntoTheShoulder is 0 away
// and reachable, because two bones of equal length can fold back fully.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoBoneTest,
    ::testing::Values(ReachCase{"InFrontAndDown", {0.3f, 1.2f, 0.3f}, true},
                      ReachCase{"AlmostStraight", {0.0f, 1.5f, 0.59f}, true},
                      ReachCase{"FoldedCloseToTheShoulder", {0.05f, 1.55f, 0.02f}, true},
                      ReachCase{"FarOutOfReach", {5.0f, 3.0f, 2.0f}, false},
                      ReachCase{"StraightBehind", {-3.0f, 1.5f, 0.0f}, false},
                      ReachCase{"FoldedOntoTheShoulder", {0.0f, 1.5f, 0.0f}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With the elbow exactly on the line from shoulder to hand, the points define no bending plane, so
// the solver has to find one itself. The target is sqrt(2), about 1.41, away and the reach is 2,
// so the hand must still arrive.
TEST(TwoBoneSolverTest, AStraightArmAndAZeroBoneGiveNoNaN) {
    const engine::TwoBoneSolution straight =
        engine::solveTwoBone({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0});
    EXPECT_TRUE(finite(straight.mid) && finite(straight.end));
    EXPECT_NEAR(glm::length(straight.end - Vec3{1, 1, 0}), 0.0f, 1e-3f);
    const engine::TwoBoneSolution collapsed =
        engine::solveTwoBone({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_TRUE(finite(collapsed.mid) && finite(collapsed.end));
    EXPECT_EQ(collapsed.end, Vec3(1, 0, 0)); // cannot bend: unchanged
}

// ---- components on a small humanoid

/// Stands in for the animation: writes the arm's pose every update, before the IK pass.
class PosePlayer : public engine::Component {
    ENGINE_COMPONENT(PosePlayer)
public:
    engine::Object* upper = nullptr;
    engine::Object* lower = nullptr;
    // Both rotations are constants written afresh, which wipes what the IK pass or an aiming
    // script left on the bones in the previous frame. Without that, a half weight would start each
    // frame from the last result and creep toward the target.
    void update() override {
        upper->setLocalRotation(engine::eulerToQuat({0.0f, 0.0f, -30.0f}));
        lower->setLocalRotation(engine::eulerToQuat({0.0f, 40.0f, 10.0f}));
    }
    static void describe(engine::TypeBuilder<PosePlayer>&) {}
};

class CharacterTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Declared after engine because it is built from the engine's log; members are constructed in
    // declaration order.
    engine::MemorySink sink{engine.log()};
    engine::Object* body = nullptr;
    // Filled in by the scene builder and left null when load is called with rig false, so
    // animatedHand and PosePlayer need a rig.
    engine::Object* upper = nullptr;
    engine::Object* lower = nullptr;
    engine::Object* hand = nullptr;
    engine::Object* target = nullptr;
    engine::Animator* anim = nullptr;

    /// A character with a right arm (shoulder at 1.5 m, bones of 0.3 m along +x), animated.
    void load(const std::function<void(engine::Scene&)>& extra, bool rig = true) {
        // The builder keeps its own copy of extra and runs it last, so that it can use body, anim,
        // target and the arm, or change ikPass.
        engine.scenes().add("C", [this, extra, rig](engine::Scene& s, std::vector<std::string>&) {
            body = &s.createObject("Character");
            anim = &body->addComponent<engine::Animator>();
            anim->ikPass = true;
            if (rig) {
                engine::Object& hips = s.createObject("Hips", body);
                upper = &s.createObject("RightUpperArm", &hips);
                upper->setLocalPosition({0.2f, 1.5f, 0.0f});
                lower = &s.createObject("RightLowerArm", upper);
                lower->setLocalPosition({0.3f, 0.0f, 0.0f});
                hand = &s.createObject("RightHand", lower);
                hand->setLocalPosition({0.3f, 0.0f, 0.0f});
                auto& pose = body->addComponent<PosePlayer>();
                pose.upper = upper;
                pose.lower = lower;
            }
            target = &s.createObject("Goose");
            extra(s);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("C"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(1.0f / 60.0f);
    }
    /// Where the animation alone leaves the hand.
    Vec3 animatedHand() {
        // Poses the arm with PosePlayer's constants, reads the hand and puts the rotations back,
        // so the scene is unchanged for later checks. The angles are repeated here and must be
        // kept equal to those in PosePlayer::update.
        const engine::Quat u = upper->rotation(), l = lower->rotation();
        upper->setLocalRotation(engine::eulerToQuat({0.0f, 0.0f, -30.0f}));
        lower->setLocalRotation(engine::eulerToQuat({0.0f, 40.0f, 10.0f}));
        const Vec3 p = hand->position();
        // Parent before child: turning the upper arm afterwards would carry the lower arm away
        // from its restored world rotation.
        upper->setRotation(u);
        lower->setRotation(l);
        return p;
    }
};

TEST_F(CharacterTest, BoneLookupFindsTheRigsChildObjectsByHumanoidName) {
    load([](engine::Scene&) {});
    EXPECT_EQ(anim->getBoneTransform(engine::HumanBone::RightLowerArm), lower);
    EXPECT_EQ(anim->getBoneTransform(engine::HumanBone::RightHand), hand);
    EXPECT_EQ(anim->getBoneTransform(engine::HumanBone::LeftHand), nullptr);
}

struct WeightCase {
    const char* name;
    float weight;
    float fractionOfTheWay; ///< from the animated hand to the target
};

class IKWeightTest : public CharacterTest, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(IKWeightTest, TheHandGoesTheWeightedWayFromTheAnimationToTheTarget) {
    game::IKHandling* ik = nullptr;
    load([&](engine::Scene&) {
        target->setPosition({0.5f, 1.3f, 0.25f});
        ik = &body->addComponent<game::IKHandling>();
        ik->IKTarget = target;
        ik->IKWeight = GetParam().weight;
    });
    // Three frames show that the weight does not build up: at 0.5, pulling from the previous
    // result each time would cover about 0.875 of the way.
    frames(3);
    const Vec3 from = animatedHand();
    const Vec3 expected = from + (target->position() - from) * GetParam().fractionOfTheWay;
    EXPECT_NEAR(glm::length(hand->position() - expected), 0.0f, 1e-3f)
        << "hand at " << hand->position().x << "," << hand->position().y << ","
        << hand->position().z;
}

INSTANTIATE_TEST_SUITE_P(Cases, IKWeightTest,
                         ::testing::Values(WeightCase{"ZeroLeavesTheAnimatedHand", 0.0f, 0.0f},
                                           WeightCase{"HalfGoesHalfWay", 0.5f, 0.5f},
                                           WeightCase{"OneReachesTheTarget", 1.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharacterTest, NoIKPassMeansTheHandStaysAsAnimated) {
    load([&](engine::Scene&) {
        // load switched the pass on before calling this, so the component is present with a target
        // and only the pass is missing.
        anim->ikPass = false;
        target->setPosition({0.5f, 1.3f, 0.25f});
        body->addComponent<game::IKHandling>().IKTarget = target;
    });
    frames(2);
    EXPECT_NEAR(glm::length(hand->position() - animatedHand()), 0.0f, 1e-5f);
}

TEST_F(CharacterTest, AimWithNoOffsetPointsTheLowerArmAtTheTargetWhateverTheAnimation) {
    game::AimScript* aim = nullptr;
    load([&](engine::Scene&) {
        target->setPosition({3.0f, 2.0f, 4.0f});
        aim = &body->addComponent<game::AimScript>();
        aim->Target = target;
    });
    for (int i = 0; i < 3; ++i) {
        // The target goes from (3, 2, 4) to (2, 3, 4) to (1, 4, 4) while PosePlayer rewrites the
        // arm, so an aim taken once or applied before the animation would miss.
        target->setPosition({3.0f - i, 2.0f + i, 4.0f});
        frames(1);
        const Vec3 toTarget = glm::normalize(target->position() - lower->position());
        EXPECT_NEAR(glm::dot(lower->forward(), toTarget), 1.0f, 1e-5f);
    }
    EXPECT_EQ(aim->bone(), lower);
}

TEST_F(CharacterTest, AimOffsetTurnsInTheBonesOwnFrameAfterAiming) {
    game::AimScript* aim = nullptr;
    load([&](engine::Scene&) {
        target->setPosition({0.5f, 1.5f, 5.0f});
        aim = &body->addComponent<game::AimScript>();
        aim->Target = target;
        aim->Offset = {0.0f, 90.0f, 0.0f};
    });
    // The offset holds frame after frame, and one changed in play (to -0 as well: its own
    // angle) turns the bone from the next frame on.
    const Vec3 offsets[] = {{0.0f, 90.0f, 0.0f}, {0.0f, 90.0f, 0.0f}, {30.0f, 0.0f, -20.0f},
                            {-0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},  {0.0f, -45.0f, 10.0f}};
    for (const Vec3& offset : offsets) {
        // The first two offsets are equal: had the turn been added to the previous frame's
        // rotation, the second frame would end at 180 degrees and not 90.
        aim->Offset = offset;
        frames(1);
        const engine::Quat aimed =
            engine::lookRotation(target->position() - lower->position(), engine::kUp);
        // Multiplying on the right turns about the aimed bone's own axes; the other order would
        // turn about the world's.
        const engine::Quat expected = aimed * engine::eulerToQuat(offset);
        // A quaternion and its negative are the same rotation, hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(lower->rotation(), expected)), 1.0f, 1e-5f)
            << offset.x << " " << offset.y << " " << offset.z;
    }
}

TEST_F(CharacterTest, MyLookAtFacesItsTargetEveryFrame) {
    engine::Object* head = nullptr;
    load([&](engine::Scene& s) {
        head = &s.createObject("Watcher");
        head->setPosition({0.0f, 1.0f, 0.0f});
        head->addComponent<game::MyLookAt>().target = target;
    });
    for (const Vec3 p : {Vec3{5, 1, 0}, Vec3{0, 3, -4}, Vec3{-2, 0, 2}}) {
        target->setPosition(p);
        frames(1);
        EXPECT_NEAR(glm::dot(head->forward(), glm::normalize(p - head->position())), 1.0f, 1e-5f);
    }
}

TEST_F(CharacterTest, AWalkerWithoutARigWarnsOnceAndAimsNothing) {
    load(
        [&](engine::Scene&) {
            target->setPosition({1.0f, 1.0f, 1.0f});
            body->addComponent<game::AimScript>().Target = target;
            body->addComponent<game::IKHandling>().IKTarget = target;
        },
        false);
    frames(5);
    const std::vector<std::string> warnings = sink.texts("warn");
    // Five frames give one warning from each of the two components, AimScript's first. The size is
    // asserted because the lines below index into the list.
    ASSERT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("no right lower arm"), std::string::npos);
    EXPECT_NE(warnings[1].find("no right arm bones"), std::string::npos);
}

TEST_F(CharacterTest, MissingTargetsLeaveTheAnimatedPose) {
    load([&](engine::Scene&) {
        body->addComponent<game::AimScript>();
        body->addComponent<game::IKHandling>();
        body->addComponent<game::MyLookAt>();
    });
    frames(3);
    // A null target is not reported, unlike a missing rig, and the arm keeps the animated
    // rotations.
    EXPECT_NEAR(glm::length(hand->position() - animatedHand()), 0.0f, 1e-5f);
    EXPECT_TRUE(sink.texts("warn").empty());
}

} // namespace
