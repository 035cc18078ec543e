// The vehicle package follows the game's active mode, and its on-screen pedals move the throttle
// axis that the goose's animation reads.

#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle.h"
#include "game/state/game_constants.h"
#include "game/state/package_links.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using game::GameConstants;

// Puts a box-shaped body with a VehicleController on a plane and lets the tests work the on-screen
// controls. The static game state is reset before and after each test, so a mode set in one does
// not reach the next.
class PackageLinks : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Set by the scene builder, so it is null until loadSceneNow has run.
    engine::Object* goose = nullptr;

    void SetUp() override {
        GameConstants::resetForNewProcess();
        game::linkPackages(engine);
        engine.scenes().add("drive", [this](engine::Scene& s, std::vector<std::string>&) {
            s.createObject("Ground").addComponent<engine::PlaneCollider>();
            engine::Object& g = s.createObject("Goose");
            // Half the box's height of 1, so the body starts with its underside on the ground. The
            // short run at the end of SetUp lets it settle before a test drives it.
            g.setLocalPosition({0, 0.5f, 0});
            g.addComponent<engine::RigidBody>().setMass(20.0f);
            g.addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f, 1.6f});
            g.addComponent<engine::VehicleController>();
            goose = &g;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("drive"));
        run(0.2f);
    }
    void TearDown() override { GameConstants::resetForNewProcess(); }

    void run(float seconds) {
        // Rounds to whole frames at 60 a second: 1.5 s is 90 frames. Truncating instead could lose
        // a frame when the float product lands just under a whole number.
        for (int i = static_cast<int>(std::lround(seconds * 60.0f)); i > 0; --i)
            engine.tick(1.0f / 60.0f);
    }
    engine::OnScreenControls& controls() { return *engine.service<engine::OnScreenControls>(); }
    engine::VehicleController& vehicle() {
        return *goose->getComponent<engine::VehicleController>();
    }
};

TEST_F(PackageLinks, TheVehicleTakesTheModeFromTheGameAsItChanges) {
    GameConstants::activeMode = 1;
    // No frame runs between the assignment and the check, so the vehicle has to report the game's
    // current mode at once, not one picked up on its next update.
    EXPECT_EQ(vehicle().activeControlMode(), 1);
    GameConstants::activeMode = 2;
    EXPECT_EQ(vehicle().activeControlMode(), 2);
}

TEST_F(PackageLinks, ButtonModeDrivesOnThePedalsAndSteersWithTheWheel) {
    GameConstants::activeMode = 1;
    controls().setAxis("Horizontal", 1.0f); // the stick is not on screen in this mode
    controls().hold("Gas");
    run(1.5f);
    EXPECT_GT(goose->position().z, 2.0f);
    EXPECT_NEAR(goose->position().x, 0.0f, 0.05f) << "the stick does not steer in button mode";
    // The same vehicle now turns by the wheel, which shows that the straight run before was not
    // down to steering that never works.
    controls().setAxis("SteeringWheel", 1.0f);
    run(1.0f);
    EXPECT_GT(goose->position().x, 0.5f);
}

TEST_F(PackageLinks, JoystickModeDrivesOnTheStick) {
    GameConstants::activeMode = 2;
    // The mirror of the button test: the stick alone has to carry the vehicle past 2 along z,
    // while a fully turned wheel leaves x within 0.05 of the start.
    controls().setAxis("Vertical", 1.0f);
    controls().setAxis("SteeringWheel", 1.0f); // the wheel is not on screen in this mode
    run(1.5f);
    EXPECT_GT(goose->position().z, 2.0f);
    EXPECT_NEAR(goose->position().x, 0.0f, 0.05f);
}

struct AxisCase {
    const char* name;
    float stick;
    bool gas;
    bool brake;
    // NaN here means that the reading itself must be NaN.
    float expected;
};

class PedalAxis : public PackageLinks, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(PedalAxis, PedalsMoveTheThrottleAxisAndTheStickPassesUnchanged) {
    const AxisCase c = GetParam();
    controls().setAxis("Vertical", c.stick);
    if (c.gas) controls().hold("Gas");
    if (c.brake) controls().hold("Brake");
    // Read straight after the controls are set, with no frame in between, so the pedals must count
    // at the moment of reading.
    const float v = controls().axis("Vertical");
    // NaN compares unequal to itself, so EXPECT_FLOAT_EQ would fail even on the right result.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(v));
    else
        EXPECT_FLOAT_EQ(v, c.expected);
}

// Gas counts as +1 and brake as -1, so both together give 0. Gas on a half-pushed stick reads 1,
// not the sum 1.5, yet with no pedal held a stick at 1.2 is passed on without a limit.
INSTANTIATE_TEST_SUITE_P(Cases, PedalAxis,
                         ::testing::Values(AxisCase{"Gas", 0.0f, true, false, 1.0f},
                                           AxisCase{"Brake", 0.0f, false, true, -1.0f},
                                           AxisCase{"Both", 0.0f, true, true, 0.0f},
                                           AxisCase{"GasOnStick", 0.5f, true, false, 1.0f},
                                           // Out-of-band stick values reach the reader as they are.
                                           AxisCase{"StickAbove", 1.2f, false, false, 1.2f},
                                           AxisCase{"StickNaN", NAN, false, false, NAN}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
