// A kinematic body moved by code leaves its broadphase box to the step wherever looking at it at
// once would change nothing. That must hold bit for bit: a scene of kinematic movers (one
// creeping, one turning in place with a sensor on an arm, one of two boxes jumping now and then)
// among bodies of every kind, some of them put down by code, a wall and the ground plays the same
// with the box left to the step and without, contacts and trigger events included. Pairs found in
// another order would solve in another order, and every pose would drift apart within a few steps.
#include "physics_fixture.h"
#include "tests/support/pose_hash.h"

#include <cmath>
#include <string>
#include <vector>

using namespace physicstest;
using engine::Object;
using engine::Vec3;

namespace {

struct Played {
    std::uint64_t poses = 0;
    std::string events;
    std::uint64_t deferred = 0;
};

Played play(bool defer) {
    test_support::TestEngine engine;
    engine::PhysicsWorld& world = *engine.service<engine::PhysicsWorld>();
    world.setDeferKinematicBoxes(defer);
    std::vector<Object*> bodies;
    std::vector<Listener*> listeners;
    engine.scenes().add("movers", [&](engine::Scene& s, std::vector<std::string>&) {
        s.createObject("Ground").addComponent<engine::PlaneCollider>();
        Object& wall = s.createObject("Wall");
        wall.setLocalPosition({0, 1, 5});
        wall.addComponent<engine::BoxCollider>().setSize({12, 2, 0.5f});
        for (int i = 0; i < 15; ++i) {
            Object& o = s.createObject("Body" + std::to_string(i));
            o.setLocalPosition({1.4f * (i % 5) - 3.0f, 0.6f + 0.4f * (i % 2), 1.5f * (i / 5)});
            o.setLocalEulerAngles({11.0f * i, 17.0f * i, 0});
            o.addComponent<engine::RigidBody>().setMass(1.0f + i % 3);
            if (i % 3 == 0)
                o.addComponent<engine::SphereCollider>().setRadius(0.4f);
            else if (i % 3 == 1)
                o.addComponent<engine::BoxCollider>().setSize({0.8f, 0.6f, 1.0f});
            else
                o.addComponent<engine::CapsuleCollider>().setHeight(1.2f);
            listeners.push_back(&o.addComponent<Listener>());
            bodies.push_back(&o);
        }
        auto kinematic = [&](const std::string& name, const Vec3& at) -> Object& {
            Object& o = s.createObject(name);
            o.setLocalPosition(at);
            o.addComponent<engine::RigidBody>().setKinematic(true);
            bodies.push_back(&o);
            return o;
        };
        kinematic("Creeper", {-6, 0.5f, 1.5f})
            .addComponent<engine::BoxCollider>()
            .setSize({1, 1, 1});
        Object& spinner = kinematic("Spinner", {0.5f, 0.6f, 1.5f});
        spinner.addComponent<engine::CapsuleCollider>().setHeight(1.0f);
        Object& arm = s.createObject("Arm", &spinner);
        auto& sensor = arm.addComponent<engine::BoxCollider>();
        sensor.setTrigger(true);
        sensor.setSize({0.6f, 0.6f, 0.6f});
        sensor.setCenter({0, 0, 2.5f});
        listeners.push_back(&arm.addComponent<Listener>());
        // Two boxes make one compound body.
        Object& jumper = kinematic("Jumper", {3, 0.5f, -1});
        for (float x : {-0.4f, 0.4f}) {
            Object& part = s.createObject("Part", &jumper);
            part.setLocalPosition({x, 0, 0});
            part.addComponent<engine::BoxCollider>().setSize({0.6f, 0.8f, 0.6f});
        }
        return true;
    });
    EXPECT_TRUE(engine.loadSceneNow("movers"));
    for (std::size_t i = 0; i < 15; ++i) {
        const float a = 1.3f * static_cast<float>(i);
        bodies[i]->getComponent<engine::RigidBody>()->setVelocity(
            {2.0f * std::cos(a), 0.5f, 2.0f * std::sin(a) + 0.5f});
    }
    Object& creeper = *engine.findObject("Creeper");
    Object& spinner = *engine.findObject("Spinner");
    Object& jumper = *engine.findObject("Jumper");
    Played out;
    test_support::PoseHash hash;
    for (int step = 0; step < 300; ++step) {
        creeper.setLocalPosition(creeper.localPosition() + Vec3{0.05f, 0, 0.01f});
        spinner.setLocalEulerAngles({0, 4.0f * static_cast<float>(step), 0});
        // Mostly small moves, and every so often a jump across the scene and back.
        const float t = 0.03f * static_cast<float>(step);
        Vec3 at{3.0f + 1.5f * std::cos(t), 0.5f, -1.0f + 1.5f * std::sin(t)};
        if (step % 40 >= 20) at.x -= 6.0f;
        jumper.setLocalPosition(at);
        // Dynamic bodies put somewhere by code, far and near: theirs are looked at at once.
        if (step == 90) bodies[4]->setLocalPosition(bodies[7]->position() + Vec3{0.9f, 0, 0});
        if (step % 50 == 25) bodies[9]->setLocalPosition(bodies[9]->position() + Vec3{0, 0, 0.02f});
        engine.tick(kStep);
        for (const Object* b : bodies)
            hash.add(*b);
    }
    out.poses = hash.value();
    out.deferred = world.deferredBoxCount();
    for (const Listener* l : listeners)
        for (const Heard& h : l->heard)
            out.events += std::to_string(h.step) + " " + h.what + " " + h.other + "; ";
    return out;
}

} // namespace

TEST(KinematicBoxes, LeavingThemToTheStepChangesNothing) {
    const Played deferring = play(true);
    const Played updating = play(false);
    EXPECT_EQ(test_support::hexFingerprint(deferring.poses),
              test_support::hexFingerprint(updating.poses));
    EXPECT_EQ(deferring.events, updating.events);
    // Busy enough to show a difference: the movers met bodies, the sensor swept over some.
    for (const char* name : {"Creeper", "Spinner", "Jumper", "Wall"})
        EXPECT_NE(deferring.events.find(name), std::string::npos) << name;
    EXPECT_NE(deferring.events.find("enter Body"), std::string::npos);
    // Most moves were left to the step; the jumps were not (three movers, 300 steps).
    EXPECT_GT(deferring.deferred, 500u) << deferring.deferred;
    EXPECT_LT(deferring.deferred, 900u);
    EXPECT_EQ(updating.deferred, 0u);
}
