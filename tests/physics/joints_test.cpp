/*
 * Joints are loaded until they break, or lose the body they hold to, and the tests check that a
 * break is reported once, with its force, and only when the load passes the limit. Each scene puts
 * a Listener on the object that owns the joint, steps the world at 0.02 s a step, then compares
 * the break events heard with where the body ended up.
 */
#include "physics_fixture.h"

using namespace physicstest;
using engine::Object;

struct Hanging {
    const char* name;
    float breakForce; ///< newtons; a 10 kg weight pulls with about 98
    bool breaks;
};

class JointBreak : public PhysicsTest, public ::testing::WithParamInterface<Hanging> {};

TEST_P(JointBreak, AWeightOnAJointBreaksItOnlyWhenTooHeavy) {
    Listener* chain = nullptr;
    load([&](engine::Scene& s) {
        Object& link = box(s, "Link", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 10.0f);
        // With no connected body the joint holds the link to the world, so it hangs at y = 5
        // against gravity.
        auto& j = link.addComponent<engine::FixedJoint>();
        j.breakForce = GetParam().breakForce;
        chain = &link.addComponent<Listener>();
    });
    steps(50);
    const auto breaks = chain->of("break");
    Object& link = *engine.findObject("Link");
    if (!GetParam().breaks) {
        EXPECT_TRUE(breaks.empty());
        EXPECT_NEAR(link.position().y, 5.0f, 0.01f);
        EXPECT_TRUE(link.getComponent<engine::FixedJoint>()->isHolding());
        return;
    }
    ASSERT_EQ(breaks.size(), 1u);
    EXPECT_GE(breaks.front().force, GetParam().breakForce);
    // The force is in newtons, not an impulse: 98 N over a 0.02 s step is only about 2 N·s, which
    // would fail the lower bound. The upper bound is three times the weight, about 294.
    EXPECT_LT(breaks.front().force, 10 * 9.81f * 3);
    EXPECT_TRUE(link.getComponent<engine::FixedJoint>()->isBroken());
    EXPECT_LT(link.position().y, 4.0f); // it fell once let go
}

INSTANTIATE_TEST_SUITE_P(
    Strengths, JointBreak,
    ::testing::Values(Hanging{"Weak", 50.0f, true}, Hanging{"Strong", 500.0f, false},
                      Hanging{"Unbreakable", std::numeric_limits<float>::infinity(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AJointBetweenTwoBodiesBreaksOnceWhenPulledApart) {
    Listener* chain = nullptr;
    load([&](engine::Scene& s) {
        Object& a = box(s, "Anchor", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
        Object& b = box(s, "Weight", {0, 4, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
        a.getComponent<engine::RigidBody>()->setUseGravity(false);
        b.getComponent<engine::RigidBody>()->setUseGravity(false);
        auto& j = b.addComponent<engine::HingeJoint>();
        j.connectedBody = a.getComponent<engine::RigidBody>();
        // In the weight's own space, so the hinge sits at y = 4.5, midway between the two centres.
        j.anchor = {0, 0.5f, 0};
        j.breakForce = 200.0f;
        chain = &b.addComponent<Listener>();
    });
    steps(10);
    EXPECT_TRUE(chain->of("break").empty());
    // A steady pull of 20 N holds; a yank of 2000 N·s in one step does not.
    body(*engine.findObject("Weight")).addForce({0, -20, 0});
    steps(1);
    EXPECT_TRUE(chain->of("break").empty());
    // With gravity off, only this yank can carry the weight below 3.5.
    body(*engine.findObject("Weight")).addForce({0, -40, 0}, engine::ForceMode::Impulse);
    steps(20);
    ASSERT_EQ(chain->of("break").size(), 1u);
    EXPECT_GE(chain->of("break").front().force, 200.0f);
    EXPECT_LT(engine.findObject("Weight")->position().y, 3.5f);
}

TEST_F(PhysicsTest, DestroyingTheConnectedBodyLetsGoWithoutABreak) {
    Listener* chain = nullptr;
    load([&](engine::Scene& s) {
        Object& a = box(s, "Anchor", {0, 5, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
        // Kinematic, so the anchor stays up while the link hangs from it under gravity.
        a.getComponent<engine::RigidBody>()->setKinematic(true);
        Object& b = box(s, "Link", {0, 4, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
        auto& j = b.addComponent<engine::FixedJoint>();
        j.connectedBody = a.getComponent<engine::RigidBody>();
        chain = &b.addComponent<Listener>();
    });
    steps(10);
    ASSERT_NEAR(engine.findObject("Link")->position().y, 4.0f, 0.01f);
    engine.findObject("Anchor")->destroy();
    steps(30);
    EXPECT_TRUE(chain->of("break").empty());
    // A null body here must not pin the link to the world: 0.6 s of free fall takes it down about
    // 1.8 m.
    EXPECT_EQ(engine.findObject("Link")->getComponent<engine::FixedJoint>()->connectedBody,
              nullptr);
    EXPECT_LT(engine.findObject("Link")->position().y, 3.5f);
}
