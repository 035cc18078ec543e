// An effect's particles: a burst each time the object is switched on, emission that stops after
// its duration, drag that slows them, and frozen game time that holds them; none strike anything
// with collision off.

#include "engine/base/fmath.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/colliders.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

class Effect : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    engine::Object* object = nullptr;
    engine::ParticleSystem* system = nullptr;

    void SetUp() override {
        engine.scenes().add("Yard", [this](engine::Scene& s, std::vector<std::string>&) {
            object = &s.createObject("Boom");
            object->setActive(false);
            system = &object->addComponent<engine::ParticleSystem>();
            system->emitting = false;
            system->collision = false;
            system->burst = 12;
            system->lifetime = 1.0f;
            system->speed = 5.0f;
            system->spread = 180.0f;
            system->gravityModifier = 0.0f;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Yard"));
    }
};

} // namespace

TEST_F(Effect, BurstsEachTimeItIsSwitchedOnAndEndsWithTheLifetime) {
    EXPECT_EQ(system->aliveCount(), 0u);
    object->setActive(true);
    EXPECT_EQ(system->aliveCount(), 12u);
    system->simulate(1.1f);
    EXPECT_EQ(system->aliveCount(), 0u);
    object->setActive(false);
    object->setActive(true);
    EXPECT_EQ(system->aliveCount(), 12u) << "a second explosion of the same effect";
}

TEST_F(Effect, EmitsOnlyForItsDuration) {
    system->burst = 0;
    system->emitting = true;
    system->rate = 10.0f;
    system->duration = 0.5f;
    system->lifetime = 10.0f;
    object->setActive(true);
    for (int i = 0; i < 60; ++i)
        system->simulate(1.0f / 60.0f);
    EXPECT_NEAR(static_cast<double>(system->aliveCount()), 5.0, 1.0);
}

TEST_F(Effect, DragSlowsTheBlastAndFrozenTimeHoldsIt) {
    system->drag = 3.0f;
    object->setActive(true);
    system->simulate(0.0f);
    const engine::Vec3 at = system->particles()[0].position;
    EXPECT_EQ(system->particles()[0].age, 0.0f) << "nothing moves while game time is frozen";
    for (int i = 0; i < 30; ++i)
        system->simulate(1.0f / 60.0f);
    const float speed = glm::length(system->particles()[0].velocity);
    EXPECT_NEAR(speed, 5.0f * std::exp(-1.5f), 0.05f);
    EXPECT_LT(glm::length(system->particles()[0].position - at), 5.0f * 0.5f);
    EXPECT_EQ(system->reportCount(), 0u);
}

// The slowing follows the drag and the step as they are at each update: a drag changed in play
// (or a longer frame) slows the blast by the new amount from that update on.
TEST_F(Effect, DragAndStepChangedInPlayTakeHoldAtOnce) {
    struct Step {
        float drag;
        float dt;
    };
    const Step steps[] = {{3.0f, 1.0f / 60.0f}, {3.0f, 1.0f / 60.0f}, {3.0f, 1.0f / 30.0f},
                          {0.0f, 1.0f / 30.0f}, {1.5f, 1.0f / 30.0f}, {1.5f, 1.0f / 60.0f},
                          {3.0f, 1.0f / 60.0f}, {-0.0f, 1.0f / 60.0f}};
    system->lifetime = 100.0f;
    object->setActive(true);
    engine::Vec3 expected = system->particles()[0].velocity;
    for (const Step& s : steps) {
        system->drag = s.drag;
        system->simulate(s.dt);
        const float slow = s.drag > 0.0f ? engine::fm::exp(-s.drag * s.dt) : 1.0f;
        expected = expected * slow; // no gravity: only the drag changes the velocity
        const engine::Vec3 v = system->particles()[0].velocity;
        EXPECT_EQ(v.x, expected.x) << "drag " << s.drag << " step " << s.dt;
        EXPECT_EQ(v.y, expected.y) << "drag " << s.drag << " step " << s.dt;
        EXPECT_EQ(v.z, expected.z) << "drag " << s.drag << " step " << s.dt;
    }
}

TEST(ParticleLook, NamesTheWaysToDraw) {
    engine::ParticleLook look{};
    EXPECT_TRUE(engine::particleLookFromName("", look));
    EXPECT_EQ(look, engine::ParticleLook::Drops);
    EXPECT_TRUE(engine::particleLookFromName("additive", look));
    EXPECT_EQ(look, engine::ParticleLook::Additive);
    EXPECT_TRUE(engine::particleLookFromName("alpha", look));
    EXPECT_EQ(look, engine::ParticleLook::Alpha);
    EXPECT_FALSE(engine::particleLookFromName("Additive", look));
}

// Flames start anywhere in a box over what burns, along the object's own axes; an effect without
// one starts every particle at the object.
TEST_F(Effect, ParticlesStartInTheAreaAlongTheObjectsAxes) {
    struct Case {
        engine::Vec3 area;
        float widest; ///< how far from the object along the turned x axis, at most
    };
    for (const Case& c : {Case{{0.0f, 0.0f, 0.0f}, 0.0f}, Case{{3.0f, 0.5f, 0.2f}, 3.0f}}) {
        system->area = c.area;
        system->burst = 300;
        system->maxParticles = 300;
        object->setPosition({10.0f, 1.0f, 0.0f});
        object->setEulerAngles({0.0f, 90.0f, 0.0f}); // its x axis now runs along the world's z
        system->clear();
        object->setActive(false);
        object->setActive(true);
        ASSERT_EQ(system->aliveCount(), 300u);
        float along = 0.0f, across = 0.0f;
        for (const engine::Particle& p : system->particles()) {
            const engine::Vec3 d = p.position - object->position();
            along = std::max(along, std::abs(d.z));
            across = std::max(across, std::max(std::abs(d.x), std::abs(d.y)));
        }
        EXPECT_LE(along, c.widest + 1e-4f);
        EXPECT_GE(along, c.widest * 0.9f) << "they fill the area out to its ends";
        EXPECT_LE(across, 0.5f + 1e-4f);
    }
}

// A flickering particle's brightness and size waver about the steady fade from start to end,
// each particle on its own beat; a steady one fades evenly.
TEST_F(Effect, FlickeringParticlesWaverEachOnItsOwnBeat) {
    system->startColor.rgba = {1.0f, 0.6f, 0.2f, 0.8f};
    system->endColor.rgba = {1.0f, 0.1f, 0.0f, 0.0f};
    system->startSize = 2.0f;
    system->endSize = 1.0f;
    object->setActive(true);
    engine::Particle a = system->particles()[0];
    engine::Particle b = system->particles()[1];
    a.age = b.age = 0.25f;
    EXPECT_FLOAT_EQ(system->colorAt(a).w, 0.6f) << "steady: a quarter of the way down";
    EXPECT_FLOAT_EQ(system->sizeAt(a), 1.75f);

    system->flicker = 0.6f;
    EXPECT_NE(system->colorAt(a).w, system->colorAt(b).w) << "two flames of one age differ";
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 30; ++i) {
        a.age = 0.01f * static_cast<float>(i);
        const float steady = 0.8f * (1.0f - a.life());
        const float shown = system->colorAt(a).w;
        EXPECT_LE(shown, steady + 1e-5f);
        EXPECT_GE(shown, steady * 0.4f - 1e-5f);
        EXPECT_LE(system->sizeAt(a), 2.0f - a.life() + 1e-5f);
        lo = std::min(lo, shown / steady);
        hi = std::max(hi, shown / steady);
    }
    EXPECT_GT(hi - lo, 0.3f) << "within a third of a second it flickers";
}

// Drops strike a wall whichever way they fly at it: the box the update gathers colliders in
// holds every drop's path, along each axis both ways.
TEST(ParticleStrike, DropsStrikeAWallInEveryDirection) {
    const engine::Vec3 ways[] = {{1.0f, 0.0f, 0.0f},  {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
                                 {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, -1.0f}};
    for (const engine::Vec3& way : ways) {
        test_support::TestEngine engine;
        engine::ParticleSystem* system = nullptr;
        engine::Object* nozzle = nullptr;
        engine.scenes().add("Yard", [&](engine::Scene& s, std::vector<std::string>&) {
            engine::Object& wall = s.createObject("Wall");
            wall.setPosition(way * 4.0f);
            wall.addComponent<engine::BoxCollider>().setSize(engine::Vec3(1.0f));
            nozzle = &s.createObject("Nozzle");
            nozzle->setPosition({0.0f, 0.0f, 0.0f});
            nozzle->setActive(false);
            system = &nozzle->addComponent<engine::ParticleSystem>();
            system->emitting = false;
            system->burst = 5;
            system->spread = 0.0f;
            system->speed = 12.0f;
            system->lifetime = 3.0f;
            system->gravityModifier = 0.0f;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Yard"));
        for (int i = 0; i < 3; ++i) // the wall takes its place in the physics world
            engine.tick(1.0f / 60.0f);
        nozzle->setRotation(
            engine::lookRotation(way, std::abs(way.y) > 0.5f ? engine::kForward : engine::kUp));
        nozzle->setActive(true);
        ASSERT_EQ(system->aliveCount(), 5u);
        for (int i = 0; i < 60 && system->aliveCount() > 0; ++i)
            system->simulate(1.0f / 60.0f);
        EXPECT_EQ(system->aliveCount(), 0u) << "flying along " << way.x << " " << way.y << " "
                                            << way.z << ": every drop ends on the wall";
        EXPECT_GT(system->reportCount(), 0u);
    }
}

// Drops that end leave the others as they were, in the order they were emitted.
TEST_F(Effect, EndingDropsLeaveTheOthersInOrder) {
    system->burst = 12;
    system->jitter = 0.9f; // lifetimes from 0.1 to 1 s
    object->setActive(true);
    ASSERT_EQ(system->aliveCount(), 12u);
    const std::vector<engine::Particle> before = system->particles();
    constexpr float kStep = 0.55f;
    std::vector<std::size_t> kept;
    bool endedBeforeAKept = false; // a drop ends with a later one kept: the list closes up
    bool ended = false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (kStep < before[i].lifetime) {
            kept.push_back(i);
            endedBeforeAKept = endedBeforeAKept || ended;
        } else {
            ended = true;
        }
    }
    ASSERT_TRUE(endedBeforeAKept && !kept.empty()) << "the draws give ends amid the kept";
    system->simulate(kStep);
    ASSERT_EQ(system->aliveCount(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const engine::Particle& p = system->particles()[k];
        EXPECT_EQ(p.from, before[kept[k]].position) << k;
        EXPECT_EQ(p.lifetime, before[kept[k]].lifetime) << k;
        EXPECT_EQ(p.age, kStep) << k;
    }
}
