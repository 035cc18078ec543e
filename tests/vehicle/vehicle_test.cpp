/*
 * Drives a goose-shaped body through a real engine and checks its speed, heading, tilt and
 * position. Each test first calls build(), which registers and loads a small scene and lets the
 * goose settle, then sets axes or holds buttons and calls run() to step time. Inputs stay in force
 * across run() calls until changed or released, so later steps build on earlier ones. GoogleTest
 * makes a new fixture for each test, and with it a new engine.
 */
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using engine::Object;
using engine::Vec3;

namespace {

constexpr float kFrame = 0.02f; // one fixed step a frame

class Driving : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Not owned: it points at an object of the loaded scene, and is null until the scene builder
    // has run, so build() must come before the accessors below.
    Object* goose = nullptr;

    /// Flat ground, a goose body with a box and a controller, and optionally a wall ahead.
    void build(bool wall = false) {
        // This only registers the builder; the objects exist, and goose is set, once
        // loadSceneNow() runs it.
        engine.scenes().add("drive", [this, wall](engine::Scene& s, std::vector<std::string>&) {
            s.createObject("Ground").addComponent<engine::PlaneCollider>();
            if (wall) {
                Object& w = s.createObject("Wall");
                w.setLocalPosition({0, 1, 8});
                w.addComponent<engine::BoxCollider>().setSize({6, 2, 0.5f});
            }
            Object& g = s.createObject("Goose");
            // Half the height of the 1.0 box, so the goose starts with its underside at ground
            // level.
            g.setLocalPosition({0, 0.5f, 0});
            g.addComponent<engine::RigidBody>().setMass(40.0f);
            // The shape sits on a child, as on the goose model.
            Object& model = s.createObject("Model", &g);
            model.addComponent<engine::BoxCollider>().setSize({0.8f, 1.0f, 1.2f});
            g.addComponent<engine::VehicleController>();
            goose = &g;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("drive"));
        run(0.2f); // settle on the ground
    }

    void run(float seconds) {
        // Rounded, not truncated, so a quotient just under a whole number does not lose a frame:
        // 0.3 s gives 15 ticks.
        const int n = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < n; ++i)
            engine.tick(kFrame);
    }

    engine::OnScreenControls& controls() { return *engine.service<engine::OnScreenControls>(); }
    engine::VehicleController& vc() { return *goose->getComponent<engine::VehicleController>(); }
    engine::RigidBody& rb() { return *goose->getComponent<engine::RigidBody>(); }
    // Cosine of the tilt: 1 is level, and the tests' limit of 0.999 allows about 2.5 degrees.
    float upright() const { return glm::dot(goose->up(), engine::kUp); }
    // Degrees from +z towards +x: 0 at the start, 90 facing +x, negative to the left. It wraps at
    // 180, so compared turns must stay within that range.
    float heading() const {
        return glm::degrees(std::atan2(goose->forward().x, goose->forward().z));
    }
};

} // namespace

TEST_F(Driving, FullThrottleForThreeSecondsReachesTopSpeedStraightAhead) {
    build();
    const Vec3 from = goose->position();
    controls().setAxis("Vertical", 1.0f);
    run(3.0f);
    const float top = vc().topSpeed / engine::VehicleController::kKmhPerMs; // 8.3 m/s
    const Vec3 moved = goose->position() - from;
    EXPECT_NEAR(vc().forwardSpeed(), top, 0.05f * top);
    EXPECT_NEAR(vc().speedKmh(), vc().topSpeed, 0.05f * vc().topSpeed);
    // Accelerating first, then cruising: most of three seconds at top speed.
    EXPECT_GT(moved.z, 0.7f * top * 3.0f);
    EXPECT_LT(moved.z, top * 3.0f);
    EXPECT_NEAR(moved.x, 0.0f, 0.05f);
    EXPECT_GT(upright(), 0.999f);
}

TEST_F(Driving, SteeringTurnsTheWayTheStickPointsAndStaysUpright) {
    build();
    controls().setAxis("Vertical", 1.0f);
    run(1.0f);
    controls().setAxis("Horizontal", 1.0f);
    run(1.0f);
    const float right = heading();
    EXPECT_GT(right, 45.0f);
    EXPECT_GT(goose->position().x, 0.5f);
    controls().setAxis("Horizontal", -1.0f);
    run(2.0f);
    // Measured from the heading reached on the right turn: from 50 degrees it must get below -40.
    EXPECT_LT(heading(), right - 90.0f);
    EXPECT_GT(upright(), 0.999f);
    // Grip keeps the motion along the heading: no drifting sideways.
    const Vec3 v = rb().velocity();
    // The vertical part is dropped so that only sideways slip lowers the cosine.
    EXPECT_GT(glm::dot(glm::normalize(Vec3{v.x, 0, v.z}), goose->forward()), 0.99f);
}

TEST_F(Driving, ReverseBrakesFirstThenBacksUpSlowly) {
    build();
    controls().setAxis("Vertical", 1.0f);
    run(2.0f);
    controls().setAxis("Vertical", -1.0f);
    run(0.3f);
    EXPECT_GT(vc().forwardSpeed(), 0.0f); // still braking
    // From about 8.3 m/s, this needs a loss of over 2 m/s in 0.3 s, more than a slow coast.
    EXPECT_LT(vc().forwardSpeed(), 6.0f);
    run(3.0f);
    const float back = vc().reverseSpeed / engine::VehicleController::kKmhPerMs;
    EXPECT_NEAR(vc().forwardSpeed(), -back, 0.05f * back);
}

TEST_F(Driving, AHigherTopSpeedRunsFasterAndALowerOneSlowsDown) {
    build();
    controls().setAxis("Vertical", 1.0f);
    run(2.0f);
    vc().topSpeed = 40.0f;
    run(2.0f);
    EXPECT_NEAR(vc().speedKmh(), 40.0f, 2.0f);
    // The throttle is still full, so the lower limit alone must bring the speed down.
    vc().topSpeed = 30.0f;
    run(1.0f);
    EXPECT_NEAR(vc().speedKmh(), 30.0f, 1.5f);
}

TEST_F(Driving, ButtonModeDrivesFromTheButtonsAndIgnoresTheStick) {
    build();
    vc().controlMode = 1;
    engine.service<engine::VehicleSettings>()->useSteeringWheel = false;
    controls().setAxis("Vertical", -1.0f); // ignored in button mode
    controls().hold("Gas");
    run(1.5f);
    EXPECT_GT(vc().forwardSpeed(), 5.0f);
    controls().hold("Right");
    run(0.5f);
    EXPECT_GT(heading(), 20.0f);
    controls().release("Gas");
    controls().release("Right");
    controls().hold("Brake");
    run(3.0f);
    EXPECT_LT(vc().forwardSpeed(), 0.0f); // braked, then reversed
}

TEST_F(Driving, ButtonModeSteersWithTheWheelWhenItsSwitchIsOn) {
    build();
    vc().controlMode = 1;
    controls().hold("Gas");
    controls().setAxis("SteeringWheel", -1.0f);
    // Opposite to the wheel, so the sign of the heading shows which control steered.
    controls().setAxis("Horizontal", 1.0f); // the joystick does not steer here
    run(1.5f);
    EXPECT_LT(heading(), -20.0f);
}

TEST_F(Driving, APinnedBodyIsNotDriven) {
    build();
    rb().setKinematic(true);
    const Vec3 at = goose->position();
    controls().setAxis("Vertical", 1.0f);
    run(1.0f);
    // Exact equality: even a tiny drift fails.
    EXPECT_EQ(goose->position(), at);
    rb().setKinematic(false);
    // The throttle set earlier is still held, so the goose sets off without new input.
    run(1.0f);
    EXPECT_GT(goose->position().z, at.z + 1.0f);
}

TEST_F(Driving, RammingAWallAtTopSpeedNeitherTipsOverNorPassesThrough) {
    build(true);
    controls().setAxis("Vertical", 1.0f);
    controls().hold("Boost");
    // Ample time to arrive: the open-ground test covers over 17 m in three seconds, and the wall
    // is at 8.
    run(4.0f);
    EXPECT_LT(goose->position().z, 8.0f);
    EXPECT_GT(upright(), 0.999f);
}
