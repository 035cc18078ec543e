// A fire's flames: they rise and flicker, and they follow the fire down its stages (high,
// medium, low, out) as the water strikes it, over most of a second each time, until the last of
// them have risen away. The stages and the count stay the fire's own.

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/colliders.h"
#include "game/effects/fire_flames.h"
#include "game/objectives/my_particle_system.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class FireFlamesTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    engine::Object* fireObject = nullptr;
    engine::Object *high = nullptr, *medium = nullptr, *low = nullptr;
    game::MyParticleSystem* fire = nullptr;
    game::FireFlames* look = nullptr;
    engine::ParticleSystem* flames = nullptr;
    engine::ParticleSystem* smoke = nullptr;

    // Both emitters share the same upward flow, and differ in their rate and starting size. They
    // are children of the fire, so they move with it.
    engine::ParticleSystem& emitter(engine::Scene& scene, const char* name, float rate,
                                    float size) {
        engine::Object& o = scene.createObject(name, fireObject);
        // The fire stands at a height of 1.5, which puts the emitters at 0.2, near the foot of it.
        o.setLocalPosition({0.0f, -1.3f, 0.0f});
        o.setLocalEulerAngles({-90.0f, 0.0f, 0.0f}); // forward is up
        auto& s = o.addComponent<engine::ParticleSystem>();
        s.collision = false;
        s.rate = rate;
        // Together with the rate this sets the number alive: about 60 flames once the first second
        // has passed. It is also how long the last ones linger.
        s.lifetime = 1.0f;
        s.speed = 3.0f;
        s.spread = 10.0f;
        // Negative, so gravity lifts the particles instead of pulling them down.
        s.gravityModifier = -0.2f;
        s.look = "additive";
        s.startSize = size;
        s.endSize = 0.5f;
        s.area = {3.0f, 0.4f, 0.1f};
        s.flicker = 0.6f;
        return s;
    }

    void SetUp() override {
        // The hit count is static and outlives a test. The stages depend on it, so each test has
        // to start from zero.
        game::GameConstants::resetForNewProcess();
        engine.scenes().add("Shop", [this](engine::Scene& s, std::vector<std::string>&) {
            fireObject = &s.createObject("Fire");
            fireObject->setPosition({0.0f, 1.5f, 30.0f});
            fireObject->addComponent<engine::BoxCollider>().setSize({7, 3, 1.2f});
            high = &s.createObject("FireHigh", fireObject);
            medium = &s.createObject("FireMedium", fireObject);
            // The fire begins in its high stage, so the other two objects start switched off.
            medium->setActive(false);
            low = &s.createObject("FireLow", fireObject);
            low->setActive(false);
            fire = &fireObject->addComponent<game::MyParticleSystem>();
            fire->fireHigh = high;
            fire->fireMedium = medium;
            fire->fireLow = low;
            flames = &emitter(s, "Flames", 60.0f, 2.0f);
            smoke = &emitter(s, "Smoke", 10.0f, 1.5f);
            look = &fireObject->addComponent<game::FireFlames>();
            look->flames = flames;
            look->smoke = smoke;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Shop"));
        // Lets the components start before a test sends water or reads the strength.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kFrame);
    }
    // The added half rounds to the nearest frame, so a product just under a whole number does not
    // lose one.
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    /// Water striking the fire `n` times, as the spray's reports bring it.
    void water(int n) {
        for (int i = 0; i < n; ++i)
            fire->onParticleCollision(*fireObject);
    }
};

} // namespace

TEST_F(FireFlamesTest, FlamesRiseOffTheWholeFrontAndFlicker) {
    // One full lifetime, so that flames of all ages are present.
    seconds(1.0f);
    ASSERT_GT(flames->aliveCount(), 30u);
    const float base = flames->object().position().y;
    float left = 0.0f, right = 0.0f;
    int risen = 0, old = 0;
    for (const engine::Particle& p : flames->particles()) {
        left = std::min(left, p.position.x);
        right = std::max(right, p.position.x);
        // Younger flames have not had the time to rise. At 3 units a second 0.4 s gives 1.2 units,
        // or about 1.18 at the edge of a 10 degree spread, which clears the metre asked for below.
        if (p.age < 0.4f) continue;
        ++old;
        if (p.position.y > base + 1.0f) ++risen;
    }
    EXPECT_EQ(risen, old) << "every flame older than 0.4 s has risen over a metre";
    EXPECT_LT(left, -2.0f) << "flames burn along the fire's whole width";
    EXPECT_GT(right, 2.0f);
    // One flame's brightness wavers over its life, about the steady fade from start to end.
    engine::Particle p = flames->particles().front();
    // Samples a copy of one flame, so changing its age does not touch the running system.
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 20; ++i) {
        p.age = 0.01f * static_cast<float>(i);
        const float a = flames->colorAt(p).w;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    // The samples span 0.19 s of a 1 s life. A steady fade to nothing would change by 0.19 of the
    // start value at most, so passing 0.2 takes flicker as well.
    EXPECT_GT(hi - lo, 0.2f * flames->startColor.rgba.w);
}

TEST_F(FireFlamesTest, TheFlamesFollowTheFireDownItsStagesOverMostOfASecond) {
    struct Step {
        int water;      ///< reports that bring the fire to this stage
        float strength; ///< what the flames then show
    };
    // The reports add up: the stages change by the 26th, the 51st and the 101st.
    const Step steps[] = {{26, 0.6f}, {25, 0.3f}, {50, 0.0f}};
    float before = 1.0f;
    EXPECT_FLOAT_EQ(look->strength(), 1.0f);
    EXPECT_FLOAT_EQ(flames->rate, 60.0f);
    for (const Step& step : steps) {
        water(step.water);
        EXPECT_FLOAT_EQ(look->stageStrength(), step.strength);
        // A tenth of a second into the fade, far enough to see a change but well short of its end.
        frames(6);
        EXPECT_LT(look->strength(), before) << "the flames start to die down at once";
        EXPECT_GT(look->strength(), step.strength) << "but fade, not cut";
        // A full fade time on top of the six frames, so the strength has arrived and can be
        // compared exactly.
        seconds(look->fadeSeconds);
        EXPECT_FLOAT_EQ(look->strength(), step.strength);
        // Both rates scale with the strength from their own starting values: at 0.6 the flames
        // drop to 36 a second and the smoke to 6.
        EXPECT_NEAR(flames->rate, 60.0f * step.strength, 1e-3);
        EXPECT_NEAR(smoke->rate, 10.0f * step.strength, 1e-3);
        EXPECT_LT(flames->startSize, 2.0f) << "weaker flames are smaller";
        EXPECT_LT(flames->area.x, 3.0f) << "and burn along a narrower front";
        // The next stage has to fall below the level this one ended on.
        before = step.strength;
    }
    EXPECT_EQ(game::GameConstants::hitCount, 101) << "the fire counted every report itself";
}

TEST_F(FireFlamesTest, OnceTheFireIsOutTheLastFlamesRiseAway) {
    seconds(1.0f);
    // All the water in one go, without a frame between the stages, so the flames fade straight
    // from full strength to nothing.
    water(101);
    ASSERT_FALSE(low->activeSelf());
    seconds(look->fadeSeconds);
    // Emission stops once the fade is over, but the particles already in the air are left to
    // finish.
    EXPECT_FALSE(flames->emitting);
    EXPECT_FALSE(smoke->emitting);
    // Slightly longer than the 1 s lifetime, so even the last flame emitted has run out.
    seconds(1.1f);
    EXPECT_EQ(flames->aliveCount(), 0u);
    EXPECT_EQ(smoke->aliveCount(), 0u);
}

TEST_F(FireFlamesTest, FrozenGameTimeHoldsTheFade) {
    water(26);
    frames(6);
    // Taken partway through the fade from 1 to 0.6, where any further progress would show.
    const float held = look->strength();
    engine.time().timeScale = 0.0f;
    // A second's worth of frames, enough to finish the fade if it did not run on game time.
    frames(60);
    EXPECT_FLOAT_EQ(look->strength(), held);
}
