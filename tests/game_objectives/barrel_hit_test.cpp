// Ramming targets: counting, latches, pushes and the explosion timelines. Contacts are handed
// to the target directly, as the physics world would after a step; the bodies are real.

#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "game/objectives/barrel_hit.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

using engine::Vec3;
using game::barrelHit;
using game::GameConstants;

// Holds one target and one goose in a scene of their own. A test calls build() first, then ram()
// to deliver contacts by hand, and moves time on with frames(), until() or justBefore(). No
// contact comes from the physics step here, since the goose stands 20 m to the side and 50 m below
// the target, so each count and push can be traced to a ram() call.
class BarrelHitTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Must stay declared after engine: members are built in order of declaration, and the sink
    // attaches to the engine's log.
    engine::MemorySink sink{engine.log()};
    // These pointers are null until build() has loaded the scene, and they refer to objects the
    // scene creates, not to anything the fixture owns.
    engine::Object* player = nullptr;
    engine::Object* target = nullptr;
    engine::Object* barrelBoom = nullptr;
    engine::Object* carBoom = nullptr;
    barrelHit* hit = nullptr;
    engine::RigidBody* body = nullptr;
    engine::AudioSource* sound = nullptr;

    // hitCount is global and would otherwise carry over from one test to the next.
    void SetUp() override { GameConstants::resetForNewProcess(); }

    /// One target tagged `tag` floating in the air (no gravity at the start, so its velocity
    /// shows only the pushes), and the goose.
    void build(const std::string& tag) {
        // The scene is filled when loadSceneNow runs this function, not when it is added, so tag
        // is captured by value while the results go to the fixture through this.
        engine.scenes().add("Test", [this, tag](engine::Scene& s, std::vector<std::string>&) {
            player = &s.createObject("Goose");
            player->setTag("Player");
            player->setPosition({-20.0f, 0.0f, 0.0f});
            target = &s.createObject("Target");
            target->setTag(tag);
            target->setPosition({0.0f, 50.0f, 0.0f});
            body = &target->addComponent<engine::RigidBody>();
            body->setUseGravity(false);
            target->addComponent<engine::BoxCollider>();
            sound = &target->addComponent<engine::AudioSource>();
            barrelBoom = &s.createObject("BarrelBoom", target);
            // Both effects start inactive, so an active one later proves that the explosion
            // switched it on, and which of the two it chose.
            barrelBoom->setActive(false);
            carBoom = &s.createObject("CarBoom", target);
            carBoom->setActive(false);
            hit = &target->addComponent<barrelHit>();
            hit->barrelBoom = barrelBoom;
            hit->carBoom = carBoom;
            hit->explode = sound;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Test"));
        frames(3); // the body joins the world at the first physics step
        ASSERT_TRUE(body->inWorld());
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kFrame);
    }
    /// Frames up to the first one by which `seconds` of game time have passed since `from`.
    void until(double from, double seconds) {
        // Sixty steps of a float 1/60 may add up to slightly less than a second. Without the slack
        // the loop would then run one frame too many; with it, until(t0, 3.0) stops after 180
        // frames. If the time has already passed, no frame runs.
        while (engine.time().time - from < seconds - kSlack)
            engine.tick(kFrame);
    }
    /// Frames up to the last one before `seconds` have passed since `from`.
    void justBefore(double from, double seconds) {
        // Looks one frame ahead, so justBefore(t0, 3.0) stops after 179 frames, and a following
        // until(t0, 3.0) runs exactly the frame on which the event is due.
        while (engine.time().time - from + kFrame < seconds - kSlack)
            engine.tick(kFrame);
    }
    // Has to stay far below a frame's length of about 0.0167 s, or the two helpers would stop a
    // frame early.
    static constexpr double kSlack = 1e-4; // float frame lengths do not add up exactly
    // Calls the contact handler at once, with no tick, so its effects can be checked before any
    // time passes. The body and the collider are the same object here.
    void ram(engine::Object& by) {
        engine::Collision c;
        c.other = &by;
        c.otherCollider = &by;
        hit->onCollisionEnter(c);
    }
    void ram() { ram(*player); }
    std::vector<std::string> hitLines() const { return sink.texts("log"); }
};

// The count goes up before the line is written, so the line carries the new value.
TEST_F(BarrelHitTest, FirstCountedBarrelWritesHit1) {
    build("barrel");
    ram();
    EXPECT_EQ(GameConstants::hitCount, 1);
    EXPECT_TRUE(hit->oneTimeCheck);
    EXPECT_EQ(hitLines(), std::vector<std::string>{"hit1"});
}

// The number in the line comes from the global hitCount and not from a count kept by the target,
// so four earlier hits make this one "hit5".
TEST_F(BarrelHitTest, BarrelCountsOnTopOfOtherObjectives) {
    build("barrel");
    GameConstants::hitCount = 4;
    ram();
    EXPECT_EQ(hitLines(), std::vector<std::string>{"hit5"});
}

// Pushing and counting are separate: each contact pushes, but oneTimeCheck lets only the first one
// count and start the explosion. The effect, the gravity and the mass of 30 come 3 s after that
// first ram, the sound and the disappearance 7 s after it. The rams at 0.4 s and 0.8 s must not
// move those times.
TEST_F(BarrelHitTest, BarrelRammedThriceInASecondIsPushedThriceCountedOnceGoneAtSeven) {
    build("barrel");
    body->setUseGravity(true);
    const double t0 = engine.time().time;
    ram();
    EXPECT_FALSE(body->useGravity());
    Vec3 v = body->velocity();
    EXPECT_NEAR(v.x, 100.0f, 0.5f);
    EXPECT_NEAR(v.y, 0.0f, 0.5f);
    EXPECT_NEAR(v.z, 100.0f, 0.5f);
    until(t0, 0.4);
    ram();
    until(t0, 0.8);
    ram();
    // Mass 1 and no drag: each push adds 100 m/s along x and z.
    v = body->velocity();
    EXPECT_NEAR(v.x, 300.0f, 1.0f);
    EXPECT_NEAR(v.z, 300.0f, 1.0f);
    EXPECT_EQ(GameConstants::hitCount, 1);
    EXPECT_EQ(hitLines().size(), 1u);

    justBefore(t0, 3.0);
    EXPECT_FALSE(barrelBoom->activeSelf());
    EXPECT_FALSE(body->useGravity());
    until(t0, 3.0);
    EXPECT_TRUE(barrelBoom->activeSelf());
    EXPECT_TRUE(body->useGravity());
    EXPECT_FLOAT_EQ(body->mass(), 30.0f);
    EXPECT_FALSE(carBoom->activeSelf());

    justBefore(t0, 7.0);
    EXPECT_TRUE(target->activeSelf());
    EXPECT_EQ(sound->playCount(), 0);
    until(t0, 7.0);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_EQ(sound->playCount(), 1);
    // Ten more seconds would bring out a second explosion if one of the later rams had scheduled
    // it.
    frames(600);
    EXPECT_EQ(sound->playCount(), 1);
    EXPECT_EQ(GameConstants::hitCount, 1);
}

// Rams at 4 s, between the effect at 3 s and the end at 7 s. The push is an impulse, so at mass 30
// it adds 100 / 30, about 3.33 m/s, where it added 100 m/s at mass 1.
TEST_F(BarrelHitTest, BarrelReRammedWhileExplodingLosesGravityAndKeepsItsMass) {
    build("barrel");
    const double t0 = engine.time().time;
    ram();
    until(t0, 4.0);
    ASSERT_TRUE(body->useGravity());
    ASSERT_FLOAT_EQ(body->mass(), 30.0f);
    // No frame runs between the two velocity readings, so gravity adds nothing and the difference
    // is the push alone.
    const Vec3 before = body->velocity();
    ram();
    EXPECT_FALSE(body->useGravity());
    EXPECT_FLOAT_EQ(body->mass(), 30.0f);
    const Vec3 dv = body->velocity() - before;
    EXPECT_NEAR(dv.x, 100.0f / 30.0f, 0.01f);
    EXPECT_NEAR(dv.y, 0.0f, 0.01f);
    EXPECT_NEAR(dv.z, 100.0f / 30.0f, 0.01f);
    EXPECT_EQ(GameConstants::hitCount, 1);
    EXPECT_EQ(hitLines().size(), 1u);
    // The second contact schedules nothing: it still vanishes at 7 s.
    until(t0, 7.0);
    EXPECT_FALSE(target->activeSelf());
}

// The explosion runs on scaled time. With 2 s frozen, the effect due at 3 s appears 5 s into
// unscaled time, and the end due at 7 s comes at 9 s.
TEST_F(BarrelHitTest, PausedGameHoldsTheExplosion) {
    build("barrel");
    const double real0 = engine.time().unscaledTime;
    ram();
    frames(60); // 1 s
    engine.time().timeScale = 0.0f;
    frames(120); // 2 s frozen
    EXPECT_FALSE(barrelBoom->activeSelf());
    engine.time().timeScale = 1.0f;
    while (!barrelBoom->activeSelf())
        engine.tick(kFrame);
    EXPECT_NEAR(engine.time().unscaledTime - real0, 5.0, 2 * kFrame);
    while (target->activeSelf())
        engine.tick(kFrame);
    EXPECT_NEAR(engine.time().unscaledTime - real0, 9.0, 2 * kFrame);
}

TEST_F(BarrelHitTest, OnlyPlayerContactsCount) {
    build("barrel");
    // Gravity is on from the start so that its being switched off, as a counted barrel does, would
    // show. The target falls meanwhile, which is why only the sideways speed is checked.
    body->setUseGravity(true);
    engine::Object& stranger = engine.activeScene()->createObject("Stranger");
    stranger.setTag("car");
    ram(stranger);
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_TRUE(body->useGravity());
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    EXPECT_TRUE(hitLines().empty());
    // Eight seconds lies past the 7 s at which a rammed barrel vanishes, so an explosion started
    // by the stranger would have been seen.
    until(engine.time().time, 8.0);
    EXPECT_TRUE(target->activeSelf());
}

// ---------------------------------------------------------------- cars and containers

class VehicleTargetTest : public BarrelHitTest,
                          public ::testing::WithParamInterface<const char*> {};

// A counted hit closes the latch attackCheck for 3 s, and rams in that time are ignored. The first
// hit raises the target's own totalCount but leaves the global hitCount alone, so the line reads
// "hit0".
TEST_P(VehicleTargetTest, RamsWithinTheLatchCountOnce) {
    build(GetParam());
    const double t0 = engine.time().time;
    ram();
    until(t0, 0.5);
    ram();
    until(t0, 0.9);
    ram();
    EXPECT_EQ(hit->totalCount, 1);
    EXPECT_TRUE(hit->attackCheck);
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_EQ(hitLines(), std::vector<std::string>{"hit0"});
    // A car or container is never pushed by this component.
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(body->velocity().z, 0.0f, 1e-4f);
    justBefore(t0, 3.0);
    // A ram one frame before the latch opens must not prolong it: the 3 s run from the hit that
    // was counted.
    ram();
    EXPECT_TRUE(hit->attackCheck);
    EXPECT_EQ(hit->totalCount, 1);
    until(t0, 3.0);
    EXPECT_FALSE(hit->attackCheck);
}

// With a contact on every frame the latch alone sets the pace, so hits count at about 0, 3 and 6
// s. The third one raises the global hitCount from 1 to 2 and starts the wreck's timeline: effect
// after 3 s, gone after 6 s, where a barrel takes 7 s.
TEST_P(VehicleTargetTest, HeldRamCountsEveryThreeSecondsAndBlowsUpSixSecondsAfterTheThird) {
    build(GetParam());
    GameConstants::hitCount = 1;
    const double t0 = engine.time().time;
    std::vector<double> counted;
    int seen = 0;
    // The goose pushes against it every frame.
    while (hit->totalCount < 3 && engine.time().time - t0 < 20.0) {
        ram();
        if (hit->totalCount != seen) {
            seen = hit->totalCount;
            counted.push_back(engine.time().time - t0);
        }
        engine.tick(kFrame);
    }
    ASSERT_EQ(counted.size(), 3u);
    EXPECT_GE(counted[1] - counted[0], 3.0);
    EXPECT_GE(counted[2] - counted[0], 6.0);
    // The upper bound leaves a few frames because each latch can open only on a frame boundary,
    // and the next ram comes after that.
    EXPECT_LT(counted[2] - counted[0], 6.0 + 3 * kFrame);
    // Second counted hit: the count stays, the line and latch still happen.
    EXPECT_EQ(hitLines(), (std::vector<std::string>{"hit1", "hit1", "hit2"}));
    EXPECT_EQ(GameConstants::hitCount, 2);
    // Losing its tag is what takes the wreck out of play: later rams meet an object that is
    // neither car nor container.
    EXPECT_EQ(target->tag(), "Untagged");
    EXPECT_FALSE(body->useGravity());

    // Rams on the wreck do nothing.
    const double t3 = t0 + counted[2];
    // Gravity has to be off here, so that finding it on at 3 s shows the explosion turned it on.
    body->setUseGravity(false);
    // The same condition as in justBefore(), written out because each of these frames also needs a
    // ram.
    while (engine.time().time - t3 + kFrame < 3.0 - kSlack) {
        ram();
        engine.tick(kFrame);
    }
    EXPECT_EQ(hit->totalCount, 3);
    EXPECT_EQ(hitLines().size(), 3u);
    EXPECT_FALSE(carBoom->activeSelf());
    until(t3, 3.0);
    EXPECT_TRUE(carBoom->activeSelf());
    EXPECT_FALSE(barrelBoom->activeSelf());
    EXPECT_TRUE(body->useGravity());
    EXPECT_FLOAT_EQ(body->mass(), 30.0f);
    justBefore(t3, 6.0);
    EXPECT_TRUE(target->activeSelf());
    until(t3, 6.0);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_EQ(sound->playCount(), 1);
    EXPECT_EQ(GameConstants::hitCount, 2);
}

// One second passes before the freeze, so 2 s of the latch remain however long the pause lasts.
// The 125 frames afterwards are those 120 and five to spare.
TEST_P(VehicleTargetTest, PausedGameHoldsTheLatch) {
    build(GetParam());
    ram();
    frames(60);
    engine.time().timeScale = 0.0f;
    frames(600);
    engine.time().timeScale = 1.0f;
    EXPECT_TRUE(hit->attackCheck);
    ram();
    EXPECT_EQ(hit->totalCount, 1);
    frames(125);
    EXPECT_FALSE(hit->attackCheck);
}

TEST_P(VehicleTargetTest, PausedGameHoldsTheWreck) {
    build(GetParam());
    // Presetting the count makes the next ram the third hit, without waiting through two latches.
    hit->totalCount = 2; // two counted hits already behind it
    const double real0 = engine.time().unscaledTime;
    ram();
    ASSERT_EQ(target->tag(), "Untagged");
    frames(60);
    engine.time().timeScale = 0.0f;
    frames(120);
    engine.time().timeScale = 1.0f;
    while (!carBoom->activeSelf())
        engine.tick(kFrame);
    // One second before the freeze, two frozen and two after it make 5 s for an effect due at 3 s;
    // the end due at 6 s moves to 8 s in the same way.
    EXPECT_NEAR(engine.time().unscaledTime - real0, 5.0, 2 * kFrame);
    while (target->activeSelf())
        engine.tick(kFrame);
    EXPECT_NEAR(engine.time().unscaledTime - real0, 8.0, 2 * kFrame);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VehicleTargetTest, ::testing::Values("car", "container"),
                         [](const auto& info) { return std::string(info.param); });

// There is no latch for this tag: each contact adds 20, 4 and 20 m/s at mass 1. With neither
// gravity nor drag the speed survives the 30 frames between rams, so after the third it is 60, 12
// and 60 m/s.
TEST_F(BarrelHitTest, EnvironmentIsPushedOnEveryContactAndNeverCounted) {
    build("environment");
    for (int i = 1; i <= 3; ++i) {
        ram();
        const Vec3 v = body->velocity();
        EXPECT_NEAR(v.x, 20.0f * i, 0.05f);
        EXPECT_NEAR(v.y, 4.0f * i, 0.05f);
        EXPECT_NEAR(v.z, 20.0f * i, 0.05f);
        frames(30);
    }
    EXPECT_FALSE(body->useGravity()); // left as it was
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_TRUE(hitLines().empty());
    frames(600);
    EXPECT_TRUE(target->activeSelf());
    EXPECT_FALSE(barrelBoom->activeSelf());
    EXPECT_FALSE(carBoom->activeSelf());
    EXPECT_EQ(hit->totalCount, 0);
}

// This is also the tag a wrecked car or container is given, so the test covers how a wreck treats
// further rams.
TEST_F(BarrelHitTest, OtherTagsIgnoreThePlayer) {
    build("Untagged");
    ram();
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_TRUE(hitLines().empty());
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-4f);
}

// The timeline goes on past each missing piece: the effect is missed at 3 s and the sound by 7 s,
// yet the target still vanishes on time. Each warning names the component, the object and the
// unset field.
TEST_F(BarrelHitTest, MissingEffectAndSoundWarnInsteadOfCrashing) {
    build("barrel");
    hit->barrelBoom = nullptr;
    hit->explode = nullptr;
    const double t0 = engine.time().time;
    ram();
    until(t0, 7.0);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_TRUE(sink.has("warn", "barrelHit on Target: barrelBoom is not set"));
    EXPECT_TRUE(sink.has("warn", "barrelHit on Target: explode is not set"));
}

} // namespace
