// Shapes dropped on the ground, on a crate and on a capsule come to rest where they should:
// neither sunk in nor hovering, and still. Each case is built in both orders (the dropped body
// joining the world before what it lands on, and after), and through a body whose collider sits
// off its centre (Bullet then measures the collider as a part of a compound).
#include "physics_fixture.h"

#include <functional>
#include <string>

using physicstest::PhysicsTest;

namespace {

struct Landing {
    std::string name;
    char shape;           ///< s sphere, b box, c capsule
    engine::Vec3 turn;    ///< Euler angles of the dropped body, degrees
    char under;           ///< g ground only, b a static crate 1 m high, c a lying static capsule
    float restingY;       ///< where the collider's centre ends
    bool offCentre;       ///< the collider sits 0.3 m above its body's origin
    bool mayRoll = false; ///< round across the ground: nothing but drag stops it rolling
};

class Resting : public PhysicsTest, public ::testing::WithParamInterface<Landing> {
protected:
    void buildUnder(engine::Scene& s, char under) {
        if (under == 'b') box(s, "Crate", {0.0f, 0.5f, 0.0f}, {3.0f, 1.0f, 3.0f}, 0.0f);
        if (under == 'c') {
            engine::Object& o = s.createObject("Pipe");
            o.setLocalPosition({0.0f, 0.4f, 0.0f});
            o.setLocalEulerAngles({0.0f, 0.0f, 90.0f});
            auto& c = o.addComponent<engine::CapsuleCollider>();
            c.setRadius(0.4f);
            c.setHeight(6.0f);
        }
    }

    void buildDropped(engine::Scene& s, const Landing& l) {
        engine::Object& o = s.createObject("Dropped");
        const float top = l.under == 'b' ? 1.0f : l.under == 'c' ? 0.8f : 0.0f;
        o.setLocalPosition({0.0f, top + 1.5f - (l.offCentre ? 0.3f : 0.0f), 0.0f});
        o.setLocalEulerAngles(l.turn);
        o.addComponent<engine::RigidBody>().setMass(3.0f);
        engine::Collider* c = nullptr;
        if (l.shape == 's') {
            auto& sc = o.addComponent<engine::SphereCollider>();
            sc.setRadius(0.4f);
            c = &sc;
        } else if (l.shape == 'b') {
            auto& bc = o.addComponent<engine::BoxCollider>();
            bc.setSize({1.0f, 0.6f, 0.8f});
            c = &bc;
        } else {
            auto& cc = o.addComponent<engine::CapsuleCollider>();
            cc.setRadius(0.3f);
            cc.setHeight(1.6f);
            c = &cc;
        }
        if (l.offCentre) c->setCenter({0.0f, 0.3f, 0.0f});
    }
};

TEST_P(Resting, ItLandsAndStaysWhereItShould) {
    const Landing l = GetParam();
    for (bool droppedFirst : {true, false}) {
        SCOPED_TRACE(droppedFirst ? "dropped body joins first" : "dropped body joins last");
        load([&](engine::Scene& s) {
            ground(s);
            if (droppedFirst) buildDropped(s, l);
            buildUnder(s, l.under);
            if (!droppedFirst) buildDropped(s, l);
        });
        steps(200);
        engine::Object& o = *engine.findObject("Dropped");
        const engine::Vec3 centre =
            o.position() + o.rotation() * engine::Vec3{0.0f, l.offCentre ? 0.3f : 0.0f, 0.0f};
        EXPECT_NEAR(centre.y, l.restingY, 0.015f);
        // Where it was dropped, give or take a bounce off an edge or an end.
        EXPECT_NEAR(centre.x, 0.0f, 0.25f);
        EXPECT_NEAR(centre.z, 0.0f, 0.25f);
        if (l.mayRoll) continue;
        EXPECT_LT(glm::length(body(o).velocity()), 0.05f);
        // And it stays: a further second moves it by less than a millimetre.
        const engine::Vec3 before = o.position();
        steps(50);
        EXPECT_LT(glm::length(o.position() - before), 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Resting,
    ::testing::Values(Landing{"BallOnGround", 's', {0, 0, 0}, 'g', 0.4f, false},
                      Landing{"CrateOnGround", 'b', {0, 30, 0}, 'g', 0.3f, false},
                      Landing{"CrateOnItsSide", 'b', {90, 0, 0}, 'g', 0.4f, false},
                      Landing{"LyingCapsuleOnGround", 'c', {90, 20, 0}, 'g', 0.3f, false, true},
                      Landing{"BallOnCrate", 's', {0, 0, 0}, 'b', 1.4f, false},
                      Landing{"BallOnLyingCapsule", 's', {0, 0, 0}, 'c', 1.2f, false},
                      Landing{"CapsuleAcrossACapsule", 'c', {90, 0, 0}, 'c', 1.1f, false},
                      Landing{"BallOffItsBodysCentre", 's', {0, 0, 0}, 'g', 0.4f, true},
                      Landing{"BallOffCentreOnCrate", 's', {0, 0, 0}, 'b', 1.4f, true},
                      Landing{"CrateOffItsBodysCentre", 'b', {0, 0, 0}, 'g', 0.3f, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(PhysicsTest, ABallRollsOnAndOffACrateWithoutSinkingOrSnagging) {
    load([&](engine::Scene& s) {
        ground(s);
        box(s, "Crate", {0.0f, 0.25f, 0.0f}, {2.0f, 0.5f, 2.0f}, 0.0f);
        sphere(s, "Ball", {-0.6f, 0.85f, 0.0f}, 0.35f, 2.0f);
    });
    body(*engine.findObject("Ball")).setVelocity({3.0f, 0.0f, 0.0f});
    float lowestOnTop = 10.0f;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        const engine::Vec3 p = engine.findObject("Ball")->position();
        if (p.x < 0.9f) lowestOnTop = std::min(lowestOnTop, p.y);
    }
    // Rolled along the crate's top at its height, off the far edge and on along the ground.
    EXPECT_NEAR(lowestOnTop, 0.85f, 0.015f);
    const engine::Vec3 end = engine.findObject("Ball")->position();
    EXPECT_GT(end.x, 2.5f);
    EXPECT_NEAR(end.y, 0.35f, 0.015f);
}

} // namespace
