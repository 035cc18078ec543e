// A spinning body turns as a rigid body should: one that is not evenly shaped and spins about a
// tilted axis wobbles with its angular momentum kept (not its spin, which wanders), a ball or a
// cube keeps its spin exactly, and a body that may not turn about an axis never starts to.
#include "physics_fixture.h"

#include <glm/gtc/quaternion.hpp>
#include <string>

using physicstest::PhysicsTest;

namespace {

/// Far from anything, no gravity, no drag: only the body's own turning acts on its spin.
engine::RigidBody& floating(engine::Scene& s, const engine::Vec3& size, char shape,
                            const engine::Vec3& tilt) {
    engine::Object& o = s.createObject("Spinner");
    o.setLocalPosition({0.0f, 50.0f, 0.0f});
    o.setLocalEulerAngles(tilt);
    auto& b = o.addComponent<engine::RigidBody>();
    b.setMass(2.0f);
    b.setUseGravity(false);
    b.setAngularDrag(0.0f);
    if (shape == 'b')
        o.addComponent<engine::BoxCollider>().setSize(size);
    else
        o.addComponent<engine::SphereCollider>().setRadius(size.x);
    return b;
}

/// A crate's angular momentum in world axes: R I R^T w.
engine::Vec3 momentum(const engine::RigidBody& b, const engine::Vec3& size) {
    const float m = b.mass() / 12.0f;
    const engine::Vec3 inertia{m * (size.y * size.y + size.z * size.z),
                               m * (size.x * size.x + size.z * size.z),
                               m * (size.x * size.x + size.y * size.y)};
    const engine::Quat q = b.rotation();
    const engine::Vec3 local = glm::inverse(q) * b.angularVelocity();
    return q * (inertia * local);
}

} // namespace

TEST_F(PhysicsTest, AFlatCrateSpunAboutATiltedAxisKeepsItsAngularMomentum) {
    const engine::Vec3 size{1.0f, 0.2f, 0.6f};
    engine::RigidBody* b = nullptr;
    load([&](engine::Scene& s) { b = &floating(s, size, 'b', {20.0f, 10.0f, 0.0f}); });
    const engine::Vec3 spin{2.0f, 3.0f, 1.0f};
    b->setAngularVelocity(spin);
    steps(1);
    const engine::Vec3 start = momentum(*b, size);
    float wandered = 0.0f;
    for (int i = 0; i < 250; ++i) {
        steps(1);
        const engine::Vec3 now = momentum(*b, size);
        // One implicit step a frame loses a little of it as the wobble settles; a spin left as it
        // was (no turning term) would swing it by a quarter within a second.
        ASSERT_LT(glm::length(now - start), 0.06f * glm::length(start)) << "step " << i;
        wandered = std::max(wandered, glm::length(b->angularVelocity() - spin));
    }
    // Its spin did not stay put: the body wobbled, as a flat thing thrown spinning does.
    EXPECT_GT(wandered, 0.5f);
}

TEST_F(PhysicsTest, BallsAndCubesKeepTheirSpinExactly) {
    for (const char shape : {'s', 'b'}) {
        SCOPED_TRACE(shape == 's' ? "ball" : "cube");
        engine::RigidBody* b = nullptr;
        load([&](engine::Scene& s) {
            b = &floating(s, {0.5f, 0.5f, 0.5f}, shape, {20.0f, 10.0f, 5.0f});
        });
        const engine::Vec3 spin{2.0f, -3.0f, 1.5f};
        b->setAngularVelocity(spin);
        steps(200);
        EXPECT_EQ(b->angularVelocity().x, spin.x);
        EXPECT_EQ(b->angularVelocity().y, spin.y);
        EXPECT_EQ(b->angularVelocity().z, spin.z);
    }
}

TEST_F(PhysicsTest, ABodyThatMayOnlyTurnAboutTheUprightNeverStartsToTip) {
    const engine::Vec3 size{1.0f, 0.2f, 0.6f};
    engine::RigidBody* b = nullptr;
    load([&](engine::Scene& s) {
        b = &floating(s, size, 'b', {25.0f, 0.0f, 15.0f});
        b->setFreezeRotation(true, false, true);
    });
    b->setAngularVelocity({0.0f, 4.0f, 0.0f});
    const engine::Quat start = b->rotation();
    steps(200);
    EXPECT_EQ(b->angularVelocity().x, 0.0f);
    EXPECT_EQ(b->angularVelocity().z, 0.0f);
    EXPECT_NEAR(b->angularVelocity().y, 4.0f, 0.01f);
    // Still tilted as it was, only turned about the upright.
    const engine::Vec3 up = b->rotation() * engine::Vec3{0.0f, 1.0f, 0.0f};
    EXPECT_NEAR(up.y, (start * engine::Vec3{0.0f, 1.0f, 0.0f}).y, 1e-3f);
}
