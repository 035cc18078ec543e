// Near pairs plainly apart skip Bullet's narrow phase. Skipping them must change nothing at all:
// a busy little scene (shapes of every kind thrown at each other, rolling past one another, a
// kinematic pusher, a body put down by code beside another, a wall) plays bit for bit the same
// with the skip and without it, contacts included.
#include "physics_fixture.h"
#include "tests/support/pose_hash.h"

#include <string>
#include <vector>

using namespace physicstest;
using engine::Object;
using engine::Vec3;

namespace {

struct Played {
    std::uint64_t poses = 0;
    std::string contacts;
    std::uint64_t skipped = 0;
};

Played play(bool skipIdle) {
    test_support::TestEngine engine;
    engine::PhysicsWorld& world = *engine.service<engine::PhysicsWorld>();
    world.setSkipIdlePairs(skipIdle);
    std::vector<Object*> bodies;
    std::vector<Listener*> listeners;
    engine.scenes().add("busy", [&](engine::Scene& s, std::vector<std::string>&) {
        s.createObject("Ground").addComponent<engine::PlaneCollider>();
        Object& wall = s.createObject("Wall");
        wall.setLocalPosition({0, 1, 6});
        wall.addComponent<engine::BoxCollider>().setSize({12, 2, 0.5f});
        for (int i = 0; i < 18; ++i) {
            Object& o = s.createObject("Body" + std::to_string(i));
            o.setLocalPosition({1.3f * (i % 6) - 3.0f, 0.6f + 0.5f * (i % 2), 1.4f * (i / 6)});
            o.setLocalEulerAngles({7.0f * i, 13.0f * i, 0});
            o.addComponent<engine::RigidBody>().setMass(1.0f + i % 4);
            if (i % 3 == 0)
                o.addComponent<engine::SphereCollider>().setRadius(0.45f);
            else if (i % 3 == 1)
                o.addComponent<engine::BoxCollider>().setSize({0.9f, 0.7f, 1.1f});
            else
                o.addComponent<engine::CapsuleCollider>().setHeight(1.3f);
            listeners.push_back(&o.addComponent<Listener>());
            bodies.push_back(&o);
        }
        Object& pusher = s.createObject("Pusher");
        pusher.setLocalPosition({-6, 0.5f, 1.4f});
        pusher.addComponent<engine::RigidBody>().setKinematic(true);
        pusher.addComponent<engine::BoxCollider>().setSize({1, 1, 1});
        bodies.push_back(&pusher);
        return true;
    });
    EXPECT_TRUE(engine.loadSceneNow("busy"));
    for (std::size_t i = 0; i + 1 < bodies.size(); ++i) {
        const float a = 1.7f * static_cast<float>(i);
        bodies[i]->getComponent<engine::RigidBody>()->setVelocity(
            {2.5f * std::cos(a), 1.0f, 2.5f * std::sin(a) + 1.0f});
    }
    Played out;
    test_support::PoseHash hash;
    Object& pusher = *bodies.back();
    for (int step = 0; step < 200; ++step) {
        pusher.setLocalPosition(pusher.localPosition() + Vec3{0.06f, 0, 0});
        // Put down by code right beside another body: its new neighbours are found this step.
        if (step == 60) bodies[4]->setLocalPosition(bodies[7]->position() + Vec3{0.95f, 0, 0});
        engine.tick(kStep);
        for (const Object* b : bodies)
            hash.add(*b);
    }
    out.poses = hash.value();
    out.skipped = world.skippedPairCount();
    for (const Listener* l : listeners)
        for (const Heard& h : l->of("contact"))
            out.contacts += std::to_string(h.step) + " " + h.other + "; ";
    return out;
}

} // namespace

TEST(IdlePairs, SkippingThemChangesNothing) {
    const Played skipping = play(true);
    const Played testing = play(false);
    EXPECT_EQ(test_support::hexFingerprint(skipping.poses),
              test_support::hexFingerprint(testing.poses));
    EXPECT_EQ(skipping.contacts, testing.contacts);
    // The scene is busy enough to show anything: bodies met bodies, the wall and the pusher.
    EXPECT_NE(skipping.contacts.find("Wall"), std::string::npos);
    EXPECT_NE(skipping.contacts.find("Pusher"), std::string::npos);
    EXPECT_NE(skipping.contacts.find("Body"), std::string::npos);
    EXPECT_GT(skipping.skipped, 500u);
    EXPECT_EQ(testing.skipped, 0u);
}
