// Vehicles that stop for the goose and for each other, and drive on 6 s after anything leaves
// their volume; the straighteners; the constant-motion mover they drive on.

#include "engine/audio/audio.h"
#include "engine/motion/mover.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "game/traffic/traffic.h"
#include "town_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using engine::ConstantMover;
using game::Traffic;
using towntest::TownTest;

// Checks how a vehicle reacts to objects entering and leaving its trigger volume, how knocked-over
// vehicles are set upright, and how the mover that carries them turns rates into motion. Most
// traffic tests call onTriggerEnter and onTriggerExit directly, so the tag and timer rules are
// seen without physics; one test goes through real colliders. What they watch is the enabled flag
// of the movers on the car and its active child. build() has to run before the member pointers are
// used, and a frame has to pass before the first trigger call, because components start on the
// first tick.
class TrafficTest : public TownTest {
protected:
    engine::Object* car = nullptr;
    Traffic* traffic = nullptr;
    ConstantMover* drive = nullptr;
    ConstantMover* wheel = nullptr;     ///< on an active child
    ConstantMover* sparePart = nullptr; ///< on an inactive child: not the vehicle's to drive
    engine::Object* goose = nullptr;
    engine::Object* walker = nullptr;
    engine::Object* rival = nullptr;
    engine::Object* otherCar = nullptr;

    // The vehicle's own tag is a parameter because it decides the reaction as much as the entering
    // tag does. The lambda takes it by reference, which holds as long as the scene is built within
    // this call.
    void build(const std::string& ownTag = "Enemy") {
        load([&](engine::Scene& s) {
            car = &s.createObject("Car");
            car->setTag(ownTag);
            traffic = &car->addComponent<Traffic>();
            drive = &car->addComponent<ConstantMover>();
            drive->velocity = {0.0f, 0.0f, 5.0f};
            wheel = &s.createObject("Wheel", car).addComponent<ConstantMover>();
            wheel->angularVelocity = {90.0f, 0.0f, 0.0f};
            engine::Object& spare = s.createObject("Spare", car);
            sparePart = &spare.addComponent<ConstantMover>();
            // Only the object is made inactive; the mover's own enabled flag stays true, so it
            // shows whether the vehicle switched this part off.
            spare.setActive(false);
            goose = &s.createObject("Goose");
            goose->setTag("Player");
            walker = &s.createObject("Walker");
            rival = &s.createObject("Rival");
            rival->setTag("enemy");
            otherCar = &s.createObject("Other Car");
            otherCar->setTag("Enemy");
        });
    }
    // Not the opposite of stopped(): with one mover on and the other off both are false, so a
    // vehicle that is only half stopped fails either expectation.
    bool moving() const { return drive->enabled() && wheel->enabled(); }
    bool stopped() const { return !drive->enabled() && !wheel->enabled(); }
};

struct TagCase {
    const char* name;
    const char* ownTag;
    const char* enteringTag;
    bool stops;
};

class TrafficTagTest : public TrafficTest, public ::testing::WithParamInterface<TagCase> {};

// The log line is expected for every entering tag, even when the vehicle drives on, while otherObj
// is set only by an entry that stops it.
TEST_P(TrafficTagTest, StopsOnlyAnEnemyVehicleForThePlayerOrAnotherEnemy) {
    const TagCase& c = GetParam();
    build(c.ownTag);
    frames(1);
    engine::Object& who = engine.activeScene()->createObject("Someone");
    who.setTag(c.enteringTag);
    traffic->onTriggerEnter(who);
    EXPECT_TRUE(sink.has("log", std::string("Traffic Other: ") + c.enteringTag));
    EXPECT_EQ(stopped(), c.stops);
    EXPECT_EQ(moving(), !c.stops);
    EXPECT_EQ(traffic->otherObj.get(), c.stops ? &who : nullptr);
}

// RivalDoesNotStop shows that tags are compared with their case. In the last two rows the
// vehicle's own tag decides: as "Untagged" or "enemy" it ignores even the goose or an "Enemy".
INSTANTIATE_TEST_SUITE_P(
    Tags, TrafficTagTest,
    ::testing::Values(TagCase{"GooseStopsEnemy", "Enemy", "Player", true},
                      TagCase{"VehicleStopsEnemy", "Enemy", "Enemy", true},
                      TagCase{"RivalDoesNotStop", "Enemy", "enemy", false},
                      TagCase{"PedestrianDoesNotStop", "Enemy", "Untagged", false},
                      TagCase{"UntaggedVehicleNeverStops", "Untagged", "Player", false},
                      TagCase{"RivalTaggedVehicleNeverStops", "enemy", "Enemy", false}),
    [](const auto& info) { return std::string(info.param.name); });

// honks is the count after one entry; the test doubles it for the second, so 1 becomes 2 and 0
// stays 0.
struct HornCase {
    const char* name;
    const char* ownTag;
    const char* enteringTag;
    int honks;
};

class TrafficHornTest : public TrafficTest, public ::testing::WithParamInterface<HornCase> {};

TEST_P(TrafficHornTest, SoundsItsHornOnlyWhenTheGooseStopsIt) {
    const HornCase& c = GetParam();
    build(c.ownTag);
    // The horn is attached before the first frame, so the vehicle already has it when its
    // components start.
    auto& horn = car->addComponent<engine::AudioSource>();
    horn.clip = "horn";
    traffic->horn = &horn;
    frames(1);
    engine::Object& who = engine.activeScene()->createObject("Someone");
    who.setTag(c.enteringTag);
    traffic->onTriggerEnter(who);
    traffic->onTriggerExit(who);
    // Lets the 6 s wait run out, so the second entry meets a driving vehicle again.
    seconds(6.1);
    EXPECT_EQ(horn.playCount(), c.honks);
    traffic->onTriggerEnter(who); // every new stop for the goose sounds again
    EXPECT_EQ(horn.playCount(), 2 * c.honks);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, TrafficHornTest,
    ::testing::Values(HornCase{"GooseInTheWay", "Enemy", "Player", 1},
                      HornCase{"AnotherVehicleStopsItQuietly", "Enemy", "Enemy", 0},
                      HornCase{"RivalPassesUnheard", "Enemy", "enemy", 0},
                      HornCase{"UntaggedVehicleNeverHonks", "Untagged", "Player", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrafficTest, StopsAtOnceAndDrivesOnSixSecondsAfterTheGooseLeaves) {
    build();
    frames(1);
    traffic->onTriggerEnter(*goose);
    EXPECT_TRUE(stopped());
    EXPECT_TRUE(sparePart->enabled()); // inactive parts are not the vehicle's movers
    // Time with the goose inside does not count. The wait begins at the exit: 5.9 s after it the
    // car still stands, 6.1 s after it the car drives.
    seconds(2.0);
    traffic->onTriggerExit(*goose);
    seconds(5.9);
    EXPECT_TRUE(stopped());
    seconds(0.2);
    EXPECT_TRUE(moving());
}

// The restart is not tied to whoever caused the stop. The walker never stopped the car, yet its
// exit at 1 s has the car driving by 7.1 s, and the goose, which has not left, does not hold it.
TEST_F(TrafficTest, APedestrianLeavingRestartsTheVehicleWithTheGooseStillInFront) {
    build();
    frames(1);
    traffic->onTriggerEnter(*goose);
    traffic->onTriggerEnter(*walker);
    seconds(1.0);
    traffic->onTriggerExit(*walker);
    seconds(6.1);
    EXPECT_TRUE(moving());
    // Only a new entry stops it again.
    seconds(10.0);
    EXPECT_TRUE(moving());
    traffic->onTriggerEnter(*otherCar);
    EXPECT_TRUE(stopped());
}

// The mover is switched off directly, so no entry has set otherObj. Neither the timed restart nor
// a direct resumeMove() may then switch it on.
TEST_F(TrafficTest, ARestartBeforeAnythingWasRememberedDoesNothing) {
    build();
    frames(1);
    drive->setEnabled(false); // stopped by something else
    traffic->onTriggerExit(*walker);
    seconds(6.5);
    EXPECT_FALSE(drive->enabled());
    traffic->resumeMove();
    EXPECT_FALSE(drive->enabled());
}

TEST_F(TrafficTest, FrozenGameTimeHoldsTheRestart) {
    build();
    frames(1);
    traffic->onTriggerEnter(*goose);
    traffic->onTriggerExit(*goose);
    // From here the test must step by frames: seconds() loops until game time has advanced, so at
    // scale 0 it would not return.
    engine.time().timeScale = 0.0f;
    frames(1000); // 20 s of frames, no game time
    EXPECT_TRUE(stopped());
    engine.time().timeScale = 1.0f;
    seconds(6.1);
    EXPECT_TRUE(moving());
}

// A restart needs an entry to have been remembered, but not that the object still exists when the
// wait ends.
TEST_F(TrafficTest, TheRestartStillComesWhenTheGooseIsGoneByThen) {
    build();
    frames(1);
    traffic->onTriggerEnter(*goose);
    traffic->onTriggerExit(*goose);
    goose->destroy();
    seconds(6.1);
    EXPECT_TRUE(moving());
}

// Real physics: a car on a kinematic body drives its trigger volume into the goose standing on
// the road, stops there, and drives on once the goose has walked off.
TEST_F(TrafficTest, ACarDrivingUpToTheGooseStopsInFrontOfIt) {
    // This scene does not come from build(), so the fixture's own car and drive stay null and
    // these locals are used instead.
    ConstantMover* carDrive = nullptr;
    engine::Object* carObj = nullptr;
    load([&](engine::Scene& s) {
        carObj = &s.createObject("Car");
        carObj->setTag("Enemy");
        auto& body = carObj->addComponent<engine::RigidBody>();
        body.setKinematic(true);
        carObj->addComponent<engine::BoxCollider>();
        engine::Object& front = s.createObject("Front", carObj);
        front.setLocalPosition({0.0f, 0.0f, 2.0f});
        front.setLocalScale({1.0f, 1.0f, 2.0f});
        // The trigger is on a child while Traffic sits beside the body on the parent, so the
        // child's entries have to reach the parent's component.
        front.addComponent<engine::BoxCollider>().setTrigger(true);
        carObj->addComponent<Traffic>();
        carDrive = &carObj->addComponent<ConstantMover>();
        carDrive->velocity = {0.0f, 0.0f, 4.0f};
        engine::Object& g = s.createObject("Goose");
        g.setTag("Player");
        g.setPosition({0.0f, 0.0f, 10.0f});
        g.addComponent<engine::BoxCollider>();
    });
    // At 4 units a second the car would stand at z 12 after 3 s, past the goose at 10, so a
    // disabled mover means that the volume stopped it.
    seconds(3.0);
    ASSERT_FALSE(carDrive->enabled());
    const float stoppedAt = carObj->position().z;
    // With boxes one unit across, the volume reaches 3 ahead of the car and the goose's near side
    // is at 9.5, so they meet with the car near z 6.5.
    EXPECT_GT(stoppedAt, 5.0f);
    EXPECT_LT(stoppedAt, 8.0f); // the volume reached the goose, the car itself did not
    seconds(3.0);
    EXPECT_EQ(carObj->position().z, stoppedAt);
    // Taking the goose out of the volume gives the exit that starts the wait; 6.2 s leaves a
    // little room for it to be noticed.
    engine.activeScene()->find("Goose")->setPosition({20.0f, 0.0f, 10.0f});
    seconds(6.2);
    EXPECT_TRUE(carDrive->enabled());
    EXPECT_GT(carObj->position().z, stoppedAt);
}

// knocked and expected are local Euler angles in degrees; tram picks StraightTram instead of
// StraightTraffic.
struct UprightCase {
    const char* name;
    bool tram;
    engine::Vec3 knocked;
    engine::Vec3 expected;
};

class UprightTest : public TownTest, public ::testing::WithParamInterface<UprightCase> {};

TEST_P(UprightTest, AKnockedOverVehicleIsUprightOnTheNextFrame) {
    const UprightCase& c = GetParam();
    engine::Object* v = nullptr;
    load([&](engine::Scene& s) {
        engine::Object& road = s.createObject("Road");
        road.setEulerAngles({0.0f, 45.0f, 0.0f}); // angles are the vehicle's own, under its parent
        v = &s.createObject("Vehicle", &road);
        if (c.tram)
            v->addComponent<game::StraightTram>();
        else
            v->addComponent<game::StraightTraffic>();
    });
    // Lets the component start first, so the single frame after the knock has to do the righting.
    frames(1);
    v->setLocalEulerAngles(c.knocked);
    frames(1);
    const engine::Vec3 e = v->localEulerAngles();
    for (int i = 0; i < 3; ++i) {
        // Compares around the circle, so angles on both sides of zero count as close: 359.99
        // against 0 becomes 539.99, wraps to 179.99 and ends as 0.01.
        const float d = std::abs(engine::wrapDegrees(e[i] - c.expected[i] + 180.0f) - 180.0f);
        EXPECT_LT(d, 1e-2f) << "axis " << i << ": " << e[i];
    }
}

// A car loses pitch and roll but keeps its yaw, while a tram is also turned to yaw 90: knocked to
// {10, 30, 80} it ends at {0, 90, 0}, where a car would end at {0, 30, 0}.
INSTANTIATE_TEST_SUITE_P(
    Cases, UprightTest,
    ::testing::Values(
        UprightCase{"CarOnItsSide", false, {0.0f, 30.0f, 90.0f}, {0.0f, 30.0f, 0.0f}},
        UprightCase{"CarNoseDown", false, {40.0f, 200.0f, 0.0f}, {0.0f, 200.0f, 0.0f}},
        UprightCase{"CarTiltedJustBelowZero", false, {-2.0f, 350.0f, -3.0f}, {0.0f, 350.0f, 0.0f}},
        UprightCase{"TramOnItsSide", true, {10.0f, 30.0f, 80.0f}, {0.0f, 90.0f, 0.0f}},
        UprightCase{"TramTurnedAround", true, {0.0f, 270.0f, 0.0f}, {0.0f, 90.0f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the constant-motion mover

class MoverTest : public TownTest {
protected:
    engine::Object* o = nullptr;
    ConstantMover* m = nullptr;
    void build() {
        load([&](engine::Scene& s) {
            o = &s.createObject("Mover");
            o->setEulerAngles({0.0f, 90.0f, 0.0f}); // facing +x
            m = &o->addComponent<ConstantMover>();
        });
    }
};

TEST_F(MoverTest, MovesInItsOwnAxesOrTheWorldsAtItsRateTimesFrameTime) {
    build();
    // With the object yawed by 90 degrees its own +z is the world's +x, so 0.2 s at 2 units a
    // second adds 0.4 to x.
    m->velocity = {0.0f, 0.0f, 2.0f};
    frames(10); // 0.2 s
    EXPECT_NEAR(o->position().x, 0.4f, 1e-4f);
    EXPECT_NEAR(o->position().z, 0.0f, 1e-4f);
    // The same velocity is now read in world axes: the next 0.4 goes into z and x keeps what it
    // had.
    m->worldSpace = true;
    frames(10);
    EXPECT_NEAR(o->position().x, 0.4f, 1e-4f);
    EXPECT_NEAR(o->position().z, 0.4f, 1e-4f);
}

TEST_F(MoverTest, TurnsAtItsAngularRateAndStopsWhenDisabled) {
    build();
    m->angularVelocity = {0.0f, 45.0f, 0.0f};
    frames(50); // 1 s
    EXPECT_NEAR(o->eulerAngles().y, 135.0f, 1e-2f);
    m->setEnabled(false);
    frames(50);
    EXPECT_NEAR(o->eulerAngles().y, 135.0f, 1e-2f);
}

// Each frame's turn is its rate times that frame's length, whatever the frames before turned by:
// frames of changing length, a rate changed between frames, and a turn about every axis at once.
TEST_F(MoverTest, TurnsByEachFramesOwnRateAndLength) {
    build();
    m->angularVelocity = {0.0f, 30.0f, 0.0f};
    const float lengths[] = {0.02f, 0.02f, 0.05f, 0.1f, 0.02f};
    float yaw = 90.0f;
    // The expected yaw is summed frame by frame: 90.6, 91.2, 92.7, 95.7, 96.3. A mover that reused
    // an earlier frame's length would first differ at the 0.05 s frame.
    for (const float dt : lengths) {
        engine.tick(dt);
        yaw += 30.0f * dt;
        EXPECT_NEAR(o->eulerAngles().y, yaw, 1e-3f) << "after a frame of " << dt << " s";
    }
    m->angularVelocity = {0.0f, -60.0f, 0.0f};
    engine.tick(0.02f);
    EXPECT_NEAR(o->eulerAngles().y, yaw - 1.2f, 1e-3f);
    m->angularVelocity = {10.0f, 20.0f, 30.0f};
    const engine::Quat before = o->rotation();
    engine.tick(0.1f);
    // The turn is multiplied on the right, so it is about the object's own axes; 0.1 s at {10, 20,
    // 30} is {1, 2, 3} degrees.
    const engine::Quat expected = before * engine::eulerToQuat({1.0f, 2.0f, 3.0f});
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::abs(glm::dot(o->rotation(), expected)), 1.0f, 1e-6f);
}

TEST_F(MoverTest, FrozenGameTimeHoldsItUnlessItRunsOnRealTime) {
    build();
    m->velocity = {0.0f, 1.0f, 0.0f};
    engine.time().timeScale = 0.0f;
    frames(10);
    EXPECT_EQ(o->position().y, 0.0f);
    // On real time the mover no longer follows the time scale: 10 frames of 0.02 s at 1 unit a
    // second give 0.2.
    m->realTime = true;
    frames(10);
    EXPECT_NEAR(o->position().y, 0.2f, 1e-4f);
}

} // namespace
