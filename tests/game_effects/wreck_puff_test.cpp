// A wreck cleared away bursts into dust and chunks where it stood: each wreck its own puff, left
// where it burst when the next wreck draws the puff elsewhere, and gone once its particles are.

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "game/effects/wreck_puff.h"
#include "game/objectives/barrel_hit.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Clears wrecks away in a yard with two targets and one shared puff, then counts and locates the
// particles. SetUp builds the targets and gives the puff its dust and chunk systems; destroyed()
// on a target sets off the burst, and within() tells which wreck the grains belong to. The targets
// stand about 59 units apart, so the small search circles round them cannot overlap.
constexpr float kFrame = 1.0f / 60.0f;

class WreckPuffTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    game::barrelHit* near = nullptr;
    game::barrelHit* far = nullptr;
    game::WreckPuff* puff = nullptr;

    // Builds one particle system under the puff's object. It does not emit by itself, so whatever
    // is alive in it came from a burst.
    static engine::ParticleSystem& burst(engine::Scene& s, engine::Object& parent, const char* name,
                                         float lifetime) {
        engine::Object& o = s.createObject(name, &parent);
        o.setLocalEulerAngles({-90.0f, 0.0f, 0.0f}); // forward is up
        auto& p = o.addComponent<engine::ParticleSystem>();
        p.emitting = false;
        p.collision = false;
        p.lifetime = lifetime;
        p.speed = 3.0f;
        p.spread = 60.0f;
        p.drag = 2.0f;
        // With no gravity the grains only slow down through drag, so the upward drift the first
        // test looks for is not pulled back.
        p.gravityModifier = 0.0f;
        p.look = "alpha";
        p.area = {0.5f, 0.5f, 0.2f};
        return p;
    }
    static game::barrelHit& target(engine::Scene& s, const char* name, engine::Vec3 at) {
        engine::Object& o = s.createObject(name);
        o.setTag("barrel");
        o.setPosition(at);
        return o.addComponent<game::barrelHit>();
    }

    void SetUp() override {
        game::GameConstants::resetForNewProcess();
        engine.scenes().add("Yard", [this](engine::Scene& s, std::vector<std::string>&) {
            near = &target(s, "Near", {2.0f, 0.5f, 10.0f});
            far = &target(s, "Far", {-30.0f, 0.5f, 60.0f});
            engine::Object& o = s.createObject("WreckPuff");
            puff = &o.addComponent<game::WreckPuff>();
            // Dust lives for 2 seconds and chunks for 1; the waits in the tests are chosen around
            // these lifetimes.
            puff->dust = &burst(s, o, "Dust", 2.0f);
            puff->chunks = &burst(s, o, "Chunks", 1.0f);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Yard"));
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kFrame);
    }
    /// Particles of `p` within `radius` of `at`.
    static int within(const engine::ParticleSystem& p, engine::Vec3 at, float radius) {
        int n = 0;
        for (const engine::Particle& q : p.particles())
            n += glm::length(q.position - at) <= radius ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(WreckPuffTest, AClearedWreckBurstsIntoDustAndChunksWhereItStood) {
    EXPECT_EQ(puff->dust->aliveCount(), 0u) << "nothing before a wreck is cleared";
    // Copied before the wreck goes, so the checks compare with where it stood.
    const engine::Vec3 at = near->object().position();
    near->destroyed();
    EXPECT_FALSE(near->object().activeSelf()) << "the wreck itself is gone as before";
    // No frame runs between destroyed() and this count, so the burst has to happen inside the
    // call.
    ASSERT_EQ(puff->dust->aliveCount(), static_cast<std::size_t>(puff->dustCount));
    ASSERT_EQ(puff->chunks->aliveCount(), static_cast<std::size_t>(puff->chunkCount));
    EXPECT_EQ(within(*puff->dust, at, 1.0f), puff->dustCount) << "every grain starts at the wreck";
    frames(30);
    EXPECT_GT(puff->dust->aliveCount(), 0u);
    float highest = at.y;
    for (const engine::Particle& p : puff->dust->particles())
        highest = std::max(highest, p.position.y);
    // Half a second on, some grain must be above y = 1.0, since the wreck stood at 0.5.
    EXPECT_GT(highest, at.y + 0.5f) << "the dust billows up out of the wreck";
}

TEST_F(WreckPuffTest, TheNextWrecksPuffLeavesTheLastOnesDustWhereItWas) {
    const engine::Vec3 first = near->object().position();
    const engine::Vec3 second = far->object().position();
    near->destroyed();
    // A sixth of a second: at speed 3 a grain covers at most 0.5 units, so the first cloud is
    // still well inside the radius of 3 and none of its 2-second life has run out.
    frames(10);
    const int stayed = within(*puff->dust, first, 3.0f);
    far->destroyed();
    // Again no frame passes, so the number must match exactly; grains that moved along with the
    // puff's object would have left the circle.
    EXPECT_EQ(within(*puff->dust, first, 3.0f), stayed) << "the first wreck's dust did not jump";
    EXPECT_EQ(within(*puff->dust, second, 1.0f), puff->dustCount);
    EXPECT_EQ(puff->dust->aliveCount(), static_cast<std::size_t>(2 * puff->dustCount));
    // 2.5 seconds, longer than the 2 that the second wreck's dust can live.
    frames(150);
    EXPECT_EQ(puff->dust->aliveCount(), 0u) << "and all of it settles";
    EXPECT_EQ(puff->chunks->aliveCount(), 0u);
}
