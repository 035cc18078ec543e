// An effect's particles: a burst each time the object is switched on, emission that stops after
// its duration, drag that slows them, and frozen game time that holds them; none strike anything
// with collision off.

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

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
