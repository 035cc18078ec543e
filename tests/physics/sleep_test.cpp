// Sleeping bodies: a body at rest falls asleep and every change that should move it wakes it.
#include "physics_fixture.h"

#include <cmath>

using physicstest::kStep;
using physicstest::Listener;
using physicstest::PhysicsTest;

namespace {

// A crate at rest on a static floor slab (above the ground plane), a ball to throw at it, a
// lamp hanging from a joint, a kinematic pusher off to the side and a zone around the crate.
class Sleep : public PhysicsTest {
public:
    // Open to the table of changes below.
    void run(int n) { steps(n); }
    engine::PhysicsWorld& physics() { return world(); }
    static engine::RigidBody& bodyOf(engine::Object& o) { return body(o); }

    // Set by the load in SetUp and read by the tests and the wake table through a Sleep reference,
    // so they are valid only once SetUp has run.
    engine::Object* crate = nullptr;
    engine::Object* floor = nullptr;
    engine::Object* ball = nullptr;
    engine::Object* lamp = nullptr;
    engine::Object* pusher = nullptr;
    engine::Object* zone = nullptr;
    Listener* inZone = nullptr;

    void SetUp() override {
        load([this](engine::Scene& s) {
            ground(s);
            // The slab's top is at 1.0 + 0.1 = 1.1 and the crate's underside at 1.6 - 0.5 = 1.1,
            // so the crate starts in contact and has no drop to recover from.
            floor = &box(s, "Floor", {0.0f, 1.0f, 0.0f}, {4.0f, 0.2f, 4.0f}, 0.0f);
            crate = &box(s, "Crate", {0.0f, 1.6f, 0.0f}, {1.0f, 1.0f, 1.0f}, 10.0f);
            ball = &sphere(s, "Ball", {-8.0f, 0.5f, 8.0f}, 0.5f, 5.0f);
            lamp = &box(s, "Lamp", {8.0f, 4.0f, 8.0f}, {0.4f, 0.4f, 0.4f}, 2.0f);
            lamp->addComponent<engine::FixedJoint>();
            pusher = &box(s, "Pusher", {2.5f, 1.6f, 0.0f}, {1.0f, 1.0f, 1.0f}, 50.0f);
            // From here the pusher goes only where a test puts it. Its near face is at x = 2.0,
            // 1.5 m clear of the crate.
            body(*pusher).setKinematic(true);
            zone = &trigger(s, "Zone", {0.0f, 1.6f, 0.0f}, {2.0f, 2.0f, 2.0f});
            inZone = &zone->addComponent<Listener>();
        });
        steps(250); // lands, settles and falls asleep
        // A fatal failure in SetUp keeps the test body from running, so no test can pass on a
        // crate that was awake all along.
        ASSERT_TRUE(body(*crate).sleeping());
        ASSERT_TRUE(body(*lamp).sleeping());
        ASSERT_FALSE(body(*pusher).sleeping()) << "kinematic bodies never sleep";
        // Taken after settling, because the pose at rest may differ slightly from the one the
        // crate was built with.
        start = crate->position();
        startTurn = crate->rotation();
        // Drops what the zone heard while things settled, so the tests can count events exactly
        // from here.
        inZone->heard.clear();
    }

protected:
    engine::Vec3 start{0.0f};
    engine::Quat startTurn{1.0f, 0.0f, 0.0f, 0.0f};

    float moved() const { return glm::length(crate->position() - start); }
    // All or nothing, so that a spin on the spot passes the same 0.05 limit as a shift. The
    // absolute value is needed because q and -q are the same turn; 0.9999 is the cosine of half
    // the angle, so about 1.6 degrees counts as turned.
    float turned() const {
        return std::abs(glm::dot(crate->rotation(), startTurn)) < 0.9999f ? 1.0f : 0.0f;
    }
};

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters and digits; the change is a plain function pointer, so its lambda can capture nothing
// and reaches the scene through t.
struct Wake {
    const char* name;
    void (*change)(Sleep& t);
    /// Lifted by the change itself: it must come down again (moving proves nothing).
    bool lifted = false;
};

class SleepWakes : public Sleep, public ::testing::WithParamInterface<Wake> {
public:
    static engine::RigidBody& crateBody(Sleep& t) { return bodyOf(*t.crate); }
};

TEST_P(SleepWakes, TheChangeWakesTheCrateAndItMoves) {
    GetParam().change(*this);
    steps(30);
    // The lifted rows raise the crate by 1 m, so one that never woke would still be at start.y +
    // 1.0, above the limit.
    if (GetParam().lifted)
        EXPECT_LT(crate->position().y, start.y + 0.9f) << "the crate hangs where it was put";
    else
        EXPECT_GT(moved() + turned(), 0.05f) << "the crate stayed where it slept";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SleepWakes,
    ::testing::Values(
        Wake{"Velocity",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).setVelocity({2.0f, 0, 0});
             }},
        Wake{"AngularVelocity",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).setAngularVelocity({0, 3.0f, 0});
             }},
        Wake{"Force",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).addForce({0, 4000.0f, 0});
             }},
        Wake{"Acceleration",
             [](Sleep& t) {
                 // The same push as the force above: 4000 N on 10 kg is 400 m/s².
                 SleepWakes::crateBody(t).addForce({0, 400.0f, 0}, engine::ForceMode::Acceleration);
             }},
        Wake{"Impulse",
             [](Sleep& t) {
                 // 30 N s on 10 kg is 3 m/s, matching the velocity change below.
                 SleepWakes::crateBody(t).addForce({30.0f, 0, 0}, engine::ForceMode::Impulse);
             }},
        Wake{"VelocityChange",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).addForce({3.0f, 0, 0}, engine::ForceMode::VelocityChange);
             }},
        Wake{"Torque",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).addTorque({0, 2000.0f, 0});
             }},
        Wake{"ForceAtPosition",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).addForceAtPosition(
                     {0, 0, 3000.0f}, t.crate->position() + engine::Vec3{0, 0.5f, 0});
             }},
        Wake{"Teleport",
             [](Sleep& t) {
                 t.crate->setPosition(t.crate->position() + engine::Vec3{0, 1, 0});
             },
             true},
        Wake{"KinematicAndBack",
             [](Sleep& t) {
                 SleepWakes::crateBody(t).setKinematic(true);
                 t.crate->setPosition(t.crate->position() + engine::Vec3{0, 1, 0});
                 // A step taken while still kinematic, so the world has simulated the crate at its
                 // raised place before it becomes dynamic again.
                 t.run(1);
                 SleepWakes::crateBody(t).setKinematic(false);
             },
             true},
        Wake{"WorldGravity",
             [](Sleep& t) {
                 // The downward pull is unchanged; the sideways part is about 0.61 of the weight
                 // and has to overcome friction for the crate to move.
                 t.physics().setGravity({6.0f, -9.81f, 0});
             }},
        Wake{"FloorTakenAway", [](Sleep& t) { t.floor->setActive(false); }},
        Wake{"FloorMovedByCode",
             [](Sleep& t) {
                 t.floor->setPosition(t.floor->position() - engine::Vec3{0, 1, 0});
             }},
        Wake{"HitByAnAwakeBody",
             [](Sleep& t) {
                 // The surfaces start 3.0 - 0.5 - 0.5 = 2 m apart, which 12 m/s covers in about 9
                 // of the 30 steps that follow.
                 t.ball->setPosition(t.crate->position() + engine::Vec3{-3.0f, 0, 0});
                 Sleep::bodyOf(*t.ball).setVelocity({12.0f, 0, 0});
             }},
        Wake{"PushedByAKinematicBody",
             [](Sleep& t) {
                 // At 0.1 m a step the 1.5 m gap closes after 15 steps, and the other 15 press
                 // into the crate. Stepping after each move makes it a steady push, not one jump.
                 for (int i = 0; i < 30; ++i) {
                     t.pusher->setPosition(t.pusher->position() - engine::Vec3{0.1f, 0, 0});
                     t.run(1);
                 }
             }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sleep, NothingThatLeavesItAloneWakesIt) {
    for (int i = 0; i < 50; ++i) {
        // A controller holding it still and giving no push changes nothing.
        body(*crate).setVelocity(body(*crate).velocity());
        body(*crate).addForce({0, 0, 0});
        body(*crate).addTorque({0, 0, 0}, engine::ForceMode::Impulse);
        steps(1);
    }
    EXPECT_TRUE(body(*crate).sleeping());
    // Compared exactly, with no tolerance: a sleeping body must not drift even by a rounding
    // error.
    EXPECT_EQ(crate->position(), start);
}

TEST_F(Sleep, ASleeperInAZoneKeepsReportingItsStay) {
    steps(40);
    ASSERT_TRUE(body(*crate).sleeping());
    const auto stays = inZone->of("stay");
    ASSERT_EQ(stays.size(), 40u) << "one stay a step";
    EXPECT_EQ(stays.front().other, "Crate");
    EXPECT_TRUE(inZone->of("exit").empty());
}

TEST_F(Sleep, AZoneMovedOntoASleeperSeesItEnterAndLeave) {
    zone->setPosition({10.0f, 1.6f, 0.0f});
    steps(2);
    ASSERT_EQ(inZone->of("exit").size(), 1u);
    // Back around the crate's recorded resting place. The crate itself is untouched, so the enter
    // must come from the zone's move alone.
    zone->setPosition(start);
    steps(2);
    EXPECT_EQ(inZone->of("enter").size(), 1u);
    EXPECT_TRUE(body(*crate).sleeping()) << "a zone is no push";
}

TEST_F(Sleep, AJointLettingGoDropsWhatItHeld) {
    const float height = lamp->position().y;
    lamp->getComponent<engine::FixedJoint>()->setEnabled(false);
    // 0.6 s of free fall is about 1.8 m, well past the 0.5 m asked for, and the lamp hangs high
    // enough not to reach the ground first.
    steps(30);
    EXPECT_LT(lamp->position().y, height - 0.5f);
}

} // namespace
