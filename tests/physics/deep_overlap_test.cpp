// A body put down deep in another (a spawn on a crate, a crate set down into the road) is pushed
// out without being flung, and then rests where it should.
#include "physics_fixture.h"

#include <algorithm>
#include <string>

using physicstest::PhysicsTest;

namespace {

struct Overlap {
    std::string name;
    char shape;     ///< s ball of 0.4 m, b crate 1 x 0.6 x 0.8, c capsule lying, radius 0.3
    char under;     ///< g ground, b a static crate 1 m high
    float depth;    ///< how far into what is under it the body starts
    float restingY; ///< where its centre ends
};

class DeepOverlap : public PhysicsTest, public ::testing::WithParamInterface<Overlap> {};

TEST_P(DeepOverlap, ItIsPushedOutWithoutBeingFlung) {
    const Overlap p = GetParam();
    const float top = p.under == 'b' ? 1.0f : 0.0f;
    const float half = p.shape == 'b' ? 0.3f : p.shape == 'c' ? 0.3f : 0.4f;
    load([&](engine::Scene& s) {
        ground(s);
        if (p.under == 'b') box(s, "Crate", {0.0f, 0.5f, 0.0f}, {3.0f, 1.0f, 3.0f}, 0.0f);
        engine::Object& o = s.createObject("Dropped");
        o.setLocalPosition({0.0f, top + half - p.depth, 0.0f});
        o.addComponent<engine::RigidBody>().setMass(3.0f);
        if (p.shape == 's') o.addComponent<engine::SphereCollider>().setRadius(0.4f);
        if (p.shape == 'b') o.addComponent<engine::BoxCollider>().setSize({1.0f, 0.6f, 0.8f});
        if (p.shape == 'c') {
            o.setLocalEulerAngles({0.0f, 0.0f, 90.0f});
            auto& c = o.addComponent<engine::CapsuleCollider>();
            c.setRadius(0.3f);
            c.setHeight(1.6f);
        }
    });
    engine::Object& o = *engine.findObject("Dropped");
    float fastest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        fastest = std::max(fastest, glm::length(body(o).velocity()));
    }
    // Pushed out by position alone, it gains no more than a slow walk's speed (pushed out by
    // velocity, a quarter metre deep would leave at 2.5 m/s and jump clear of the crate).
    EXPECT_LT(fastest, 0.6f);
    EXPECT_NEAR(o.position().y, p.restingY, 0.015f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeepOverlap,
    ::testing::Values(Overlap{"CrateTenCentimetresIntoTheGround", 'b', 'g', 0.10f, 0.3f},
                      Overlap{"CrateAQuarterIntoACrate", 'b', 'b', 0.25f, 1.3f},
                      Overlap{"BallTwentyCentimetresIntoACrate", 's', 'b', 0.20f, 1.4f},
                      Overlap{"CapsuleFifteenCentimetresIntoTheGround", 'c', 'g', 0.15f, 0.3f},
                      Overlap{"BallFiveCentimetresIntoTheGround", 's', 'g', 0.05f, 0.4f}),
    [](const auto& info) { return info.param.name; });

} // namespace
