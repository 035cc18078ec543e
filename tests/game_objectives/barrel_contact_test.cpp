// Ramming targets with real bodies: the goose is driven by the throttle through the vehicle
// package into a barrel on the ground, and Bullet's contact decides what counts.

#include "engine/base/log.h"
#include "engine/controls/controls.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/vehicle/vehicle.h"
#include "game/objectives/barrel_hit.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BarrelContactTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    engine::MemorySink sink{engine.log()};
    engine::Object* goose = nullptr;
    engine::Object* barrel = nullptr;
    game::barrelHit* hit = nullptr;

    void SetUp() override { game::GameConstants::resetForNewProcess(); }

    /// The goose 5 m short of a barrel, facing it. With `colliderTag` the goose's collider
    /// sits on a child object of that tag, and the body's own object carries `bodyTag`.
    void build(const std::string& bodyTag, const std::string& colliderTag = "") {
        engine.scenes().add("Test", [=, this](engine::Scene& s, std::vector<std::string>&) {
            s.createObject("Ground").addComponent<engine::PlaneCollider>();
            goose = &s.createObject("Goose");
            goose->setTag(bodyTag);
            goose->setPosition({0.0f, 0.5f, 0.0f});
            goose->addComponent<engine::RigidBody>().setMass(50.0f);
            engine::Object& shape = colliderTag.empty() ? *goose : s.createObject("Body", goose);
            if (!colliderTag.empty()) shape.setTag(colliderTag);
            shape.addComponent<engine::BoxCollider>().setSize({1.0f, 1.0f, 1.6f});
            goose->addComponent<engine::VehicleController>();

            barrel = &s.createObject("Barrel");
            barrel->setTag("barrel");
            barrel->setPosition({0.0f, 1.0f, 5.0f});
            barrel->addComponent<engine::RigidBody>().setMass(20.0f);
            barrel->addComponent<engine::CapsuleCollider>().setRadius(0.5f);
            hit = &barrel->addComponent<game::barrelHit>();
            engine::Object& boom = s.createObject("Boom", barrel);
            boom.setActive(false);
            hit->barrelBoom = &boom;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Test"));
    }

    /// Full throttle for `seconds` of game time.
    void drive(double seconds) {
        engine.service<engine::Controls>()->setAxis("Vertical", 1.0f);
        const double end = engine.time().time + seconds;
        while (engine.time().time < end)
            engine.tick(kFrame);
    }
};

TEST_F(BarrelContactTest, DrivingIntoABarrelCountsItOnce) {
    build("Player");
    drive(4.0);
    // The goose got there and kept pushing into the barrel: one count all the same.
    EXPECT_GT(goose->position().z, 3.5f);
    EXPECT_EQ(game::GameConstants::hitCount, 1);
    ASSERT_EQ(sink.texts("log"), std::vector<std::string>{"hit1"});
    const int at = sink.indexOf("log", "hit1");
    const double countedAt = sink.lines()[static_cast<std::size_t>(at)].time;
    drive(countedAt + 7.0 - engine.time().time - 0.05);
    EXPECT_TRUE(barrel->activeSelf());
    drive(0.1);
    EXPECT_FALSE(barrel->activeSelf());
    EXPECT_EQ(sink.texts("log"), std::vector<std::string>{"hit1"});
}

TEST_F(BarrelContactTest, AColliderTaggedPlayerOnAnUntaggedBodyCountsNothing) {
    build("Untagged", "Player");
    drive(6.0);
    EXPECT_GT(goose->position().z, 3.5f); // it did get there
    EXPECT_FALSE(hit->oneTimeCheck);
    EXPECT_EQ(game::GameConstants::hitCount, 0);
    EXPECT_TRUE(sink.texts("log").empty());
}

} // namespace
