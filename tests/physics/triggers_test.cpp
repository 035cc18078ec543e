#include "physics_fixture.h"

#include <string>
#include <vector>

using namespace physicstest;
using engine::Object;
using engine::Vec3;

TEST_F(PhysicsTest, APassingBodyEntersStaysEveryStepAndExits) {
    Listener* zone = nullptr;
    load([&](engine::Scene& s) {
        Object& z = trigger(s, "Zone", {0, 0, 0}, {2, 2, 2});
        z.setTag("checkPoint");
        zone = &z.addComponent<Listener>();
        Object& g = sphere(s, "Goose", {-4, 0, 0}, 0.25f, 10.0f);
        g.setTag("Player");
    });
    engine::RigidBody& goose = body(*engine.findObject("Goose"));
    goose.setUseGravity(false);
    goose.setVelocity({5, 0, 0});
    steps(100); // 10 m: through and out

    const auto kinds = zone->kinds();
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "enter");
    EXPECT_EQ(kinds.back(), "exit");
    for (std::size_t i = 1; i + 1 < kinds.size(); ++i)
        EXPECT_EQ(kinds[i], "stay") << i;
    // One stay in every step between the enter and the exit, naming the goose.
    for (std::size_t i = 1; i < zone->heard.size(); ++i) {
        EXPECT_EQ(zone->heard[i].step, zone->heard[i - 1].step + 1) << i;
        EXPECT_EQ(zone->heard[i].other, "Goose");
    }
    // 2.5 m of overlap (box plus sphere) at 5 m/s is half a second of 0.02 s steps.
    const float inside = static_cast<float>(zone->heard.back().step - zone->heard.front().step);
    EXPECT_NEAR(inside * kStep, 2.5f / 5.0f, 3 * kStep);
    // The goose was not slowed by the zone.
    EXPECT_NEAR(goose.velocity().x, 5.0f, 1e-3f);
}

TEST_F(PhysicsTest, EachColliderInsideStaysOnItsOwn) {
    Listener* zone = nullptr;
    load([&](engine::Scene& s) {
        zone = &trigger(s, "Zone", {0, 0, 0}, {4, 4, 4}).addComponent<Listener>();
        sphere(s, "A", {-1, 0, 0}, 0.3f, 1.0f);
        sphere(s, "B", {1, 0, 0}, 0.3f, 1.0f);
    });
    for (const char* n : {"A", "B"})
        body(*engine.findObject(n)).setUseGravity(false);
    steps(11);
    int stayA = 0, stayB = 0;
    for (const Heard& h : zone->of("stay"))
        (h.other == "A" ? stayA : stayB) += 1;
    EXPECT_EQ(zone->of("enter").size(), 2u);
    EXPECT_EQ(stayA, 10);
    EXPECT_EQ(stayB, 10);
}

TEST_F(PhysicsTest, APinnedGooseStandingInAZoneKeepsStaying) {
    Listener* zone = nullptr;
    load([&](engine::Scene& s) {
        zone = &trigger(s, "Zone", {0, 0, 0}, {4, 4, 4}).addComponent<Listener>();
        sphere(s, "Goose", {0, 0, 0}, 0.3f, 1.0f);
    });
    body(*engine.findObject("Goose")).setKinematic(true);
    steps(21);
    EXPECT_EQ(zone->of("enter").size(), 1u);
    EXPECT_EQ(zone->of("stay").size(), 20u);
}

TEST_F(PhysicsTest, ATriggerOnABodyRidesAlongAndMeetsStaticColliders) {
    Listener* sensor = nullptr;
    load([&](engine::Scene& s) {
        box(s, "Wall", {0, 0, 5}, {4, 4, 0.2f}, 0.0f);
        Object& car = s.createObject("Car");
        car.addComponent<engine::RigidBody>().setUseGravity(false);
        car.addComponent<engine::SphereCollider>().setRadius(0.2f);
        Object& front = s.createObject("Front", &car);
        auto& t = front.addComponent<engine::BoxCollider>();
        t.setTrigger(true);
        t.setSize({1, 1, 1});
        t.setCenter({0, 0, 1});
        sensor = &front.addComponent<Listener>();
    });
    steps(1);
    body(*engine.findObject("Car")).setVelocity({0, 0, 2});
    steps(60); // 2.4 m: the sensor reaches 1.5 m ahead of the body, the wall is at 5 - 0.1
    EXPECT_TRUE(sensor->of("enter").empty());
    steps(60);
    ASSERT_EQ(sensor->of("enter").size(), 1u);
    EXPECT_EQ(sensor->of("enter").front().other, "Wall");
}

// A carrier that only turns keeps its position: its sensor must still swing round with it, and
// one moved by code must carry its sensor along before and after the step.
TEST_F(PhysicsTest, ATriggerOnAKinematicBodyFollowsItsTurnsAndMoves) {
    Listener* sensor = nullptr;
    load([&](engine::Scene& s) {
        box(s, "Post", {2, 0, 0}, {0.4f, 0.4f, 0.4f}, 0.0f);
        Object& crane = s.createObject("Crane");
        crane.addComponent<engine::RigidBody>().setKinematic(true);
        crane.addComponent<engine::SphereCollider>().setRadius(0.2f);
        Object& hook = s.createObject("Hook", &crane);
        auto& t = hook.addComponent<engine::BoxCollider>();
        t.setTrigger(true);
        t.setSize({0.5f, 0.5f, 0.5f});
        t.setCenter({0, 0, 2});
        sensor = &hook.addComponent<Listener>();
    });
    Object& crane = *engine.findObject("Crane");
    steps(3);
    EXPECT_TRUE(sensor->of("enter").empty());
    // A quarter turn about the vertical brings the hook (2 m ahead) onto the post.
    crane.setRotation(glm::angleAxis(glm::radians(90.0f), Vec3{0, 1, 0}));
    steps(3);
    ASSERT_EQ(sensor->of("enter").size(), 1u);
    EXPECT_EQ(sensor->of("enter").front().other, "Post");
    EXPECT_TRUE(sensor->of("exit").empty());
    // Turned back: out again.
    crane.setRotation(glm::angleAxis(0.0f, Vec3{0, 1, 0}));
    steps(3);
    ASSERT_EQ(sensor->of("exit").size(), 1u);
    // Moved by code so that the unturned hook lies on the post, then away again.
    crane.setPosition({2, 0, -2});
    steps(3);
    ASSERT_EQ(sensor->of("enter").size(), 2u);
    crane.setPosition({2, 0, -4});
    steps(3);
    EXPECT_EQ(sensor->of("exit").size(), 2u);
}

// Inside from a touch on, out only once clearly apart: a collider resting on a zone's edge does
// not flicker in and out, and one that comes back near the edge from outside is not in yet.
TEST_F(PhysicsTest, AZoneLetsGoOnlyOnceClearlyApart) {
    Listener* zone = nullptr;
    load([&](engine::Scene& s) {
        zone = &trigger(s, "Zone", {0, 0, 0}, {2, 2, 2}).addComponent<Listener>();
        Object& ball = s.createObject("Ball");
        ball.setLocalPosition({3, 0, 0});
        ball.addComponent<engine::RigidBody>().setKinematic(true);
        ball.addComponent<engine::SphereCollider>().setRadius(0.25f);
    });
    Object& ball = *engine.findObject("Ball");
    // The ball's gap to the zone's face at x = 1, and what the zone has heard so far.
    auto at = [&](float gap) {
        ball.setPosition({1.0f + 0.25f + gap, 0, 0});
        steps(2);
        return zone->kinds();
    };
    using Kinds = std::vector<std::string>;
    EXPECT_EQ(at(-0.05f), (Kinds{"enter", "stay"}));
    // Between the touch and the release distance: still inside.
    EXPECT_EQ(at(0.02f), (Kinds{"enter", "stay", "stay", "stay"}));
    EXPECT_EQ(at(0.05f), (Kinds{"enter", "stay", "stay", "stay", "exit"}));
    // Back near the edge from outside, not touching: not in.
    EXPECT_EQ(at(0.02f).size(), 5u);
    EXPECT_EQ(at(0.005f).back(), "stay");
    EXPECT_EQ(zone->of("enter").size(), 2u);
}

// The same for many colliders at once on the edges of many zones (more pairs than fill the
// world's first table of who was inside).
TEST_F(PhysicsTest, ManyCollidersOnZoneEdgesStayInsideTogether) {
    std::vector<Listener*> zones;
    constexpr int kZones = 6, kBalls = 12;
    load([&](engine::Scene& s) {
        for (int z = 0; z < kZones; ++z) {
            const Vec3 centre{10.0f * static_cast<float>(z), 0, 0};
            zones.push_back(&trigger(s, "Zone" + std::to_string(z), centre, {2, 2, 2})
                                 .addComponent<Listener>());
            for (int b = 0; b < kBalls; ++b) {
                Object& ball = s.createObject("Ball" + std::to_string(z * kBalls + b));
                ball.setLocalPosition(centre +
                                      Vec3{-1.0f + 0.16f * static_cast<float>(b), 0, 1.2f});
                ball.addComponent<engine::RigidBody>().setKinematic(true);
                ball.addComponent<engine::SphereCollider>().setRadius(0.25f);
            }
        }
    });
    auto place = [&](float gap) {
        for (int z = 0; z < kZones; ++z)
            for (int b = 0; b < kBalls; ++b)
                engine.findObject("Ball" + std::to_string(z * kBalls + b))
                    ->setPosition(
                        {10.0f * static_cast<float>(z) - 1.0f + 0.16f * static_cast<float>(b), 0,
                         1.0f + 0.25f + gap});
        steps(2);
    };
    place(-0.05f);
    place(0.02f); // in the release band: every one still inside
    for (Listener* z : zones) {
        EXPECT_EQ(z->of("enter").size(), static_cast<std::size_t>(kBalls));
        EXPECT_TRUE(z->of("exit").empty());
    }
    place(0.05f);
    for (Listener* z : zones)
        EXPECT_EQ(z->of("exit").size(), static_cast<std::size_t>(kBalls));
}

enum class Leave { Deactivate, DisableCollider, Destroy };

class LeavingInside : public PhysicsTest, public ::testing::WithParamInterface<Leave> {};

TEST_P(LeavingInside, AColliderThatGoesAwayInsideAZoneExits) {
    Listener* zone = nullptr;
    load([&](engine::Scene& s) {
        zone = &trigger(s, "Zone", {0, 0, 0}, {4, 4, 4}).addComponent<Listener>();
        Object& g = sphere(s, "Goose", {0, 0, 0}, 0.3f, 1.0f);
        g.setTag("Player");
        sphere(s, "Duck", {1, 0, 0}, 0.3f, 1.0f);
    });
    for (const char* n : {"Goose", "Duck"})
        body(*engine.findObject(n)).setUseGravity(false);
    steps(5);
    ASSERT_EQ(zone->of("enter").size(), 2u);
    Object& goose = *engine.findObject("Goose");
    switch (GetParam()) {
    case Leave::Deactivate:
        goose.setActive(false);
        break;
    case Leave::DisableCollider:
        goose.getComponent<engine::SphereCollider>()->setEnabled(false);
        break;
    case Leave::Destroy:
        goose.destroy();
        break;
    }
    const std::size_t staysBefore = zone->of("stay").size();
    steps(5);
    const auto exits = zone->of("exit");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits.front().other, "Goose");
    EXPECT_EQ(exits.front().otherTag, "Player");
    // Afterwards only the duck stays.
    for (const Heard& h : zone->of("stay"))
        if (h.step > exits.front().step) {
            EXPECT_EQ(h.other, "Duck");
        }
    EXPECT_GT(zone->of("stay").size(), staysBefore);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingInside,
                         ::testing::Values(Leave::Deactivate, Leave::DisableCollider,
                                           Leave::Destroy),
                         [](const auto& info) {
                             switch (info.param) {
                             case Leave::Deactivate:
                                 return std::string("Deactivate");
                             case Leave::DisableCollider:
                                 return std::string("DisableCollider");
                             case Leave::Destroy:
                                 return std::string("Destroy");
                             }
                             return std::string();
                         });

TEST_F(PhysicsTest, ADisabledColliderLetsBodiesThroughAndCollidesAgainWhenEnabled) {
    Listener* dummy = nullptr;
    load([&](engine::Scene& s) {
        Object& d = box(s, "DuckDummy", {0, 0, 3}, {2, 2, 0.5f}, 0.0f);
        dummy = &d.addComponent<Listener>();
        d.getComponent<engine::BoxCollider>()->setEnabled(false);
        sphere(s, "Ball", {0, 0, 0}, 0.3f, 1.0f);
    });
    engine::RigidBody& ball = body(*engine.findObject("Ball"));
    ball.setUseGravity(false);
    ball.setVelocity({0, 0, 5});
    steps(50); // through the switched-off box
    EXPECT_GT(engine.findObject("Ball")->position().z, 4.0f);
    EXPECT_TRUE(dummy->heard.empty());

    engine.findObject("DuckDummy")->getComponent<engine::BoxCollider>()->setEnabled(true);
    engine.findObject("Ball")->setPosition({0, 0, 0});
    ball.setVelocity({0, 0, 5});
    steps(50);
    EXPECT_LT(engine.findObject("Ball")->position().z, 3.0f);
    EXPECT_EQ(dummy->of("contact").size(), 1u);
}

TEST_F(PhysicsTest, UnloadingTheSceneEndsPairsWithoutEvents) {
    std::vector<Heard> heard;
    load([&](engine::Scene& s) {
        trigger(s, "Zone", {0, 0, 0}, {4, 4, 4}).addComponent<Listener>().mirror = &heard;
        sphere(s, "Goose", {0, 0, 0}, 0.3f, 1.0f).addComponent<Listener>().mirror = &heard;
    });
    body(*engine.findObject("Goose")).setUseGravity(false);
    steps(3);
    ASSERT_FALSE(heard.empty());
    heard.clear();
    engine.scenes().add("empty", [](engine::Scene&, std::vector<std::string>&) { return true; });
    ASSERT_TRUE(engine.loadSceneNow("empty"));
    steps(3);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(world().colliderCount(), 0u);
    EXPECT_EQ(world().bodyCount(), 0u);
}

// Whether a collider just outside or inside a zone counts as inside, for every shape and for
// placements where the bounding boxes or the shapes' centres alone would answer wrongly.
struct Placement {
    const char* name;
    const char* shape; ///< "sphere", "box" or "capsule"
    Vec3 at;
    Vec3 degrees; ///< the collider's rotation
    bool inside;
};

class ZoneEdge : public PhysicsTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(ZoneEdge, EntersOnlyWithinTouchingDistance) {
    const Placement& c = GetParam();
    Listener* zone = nullptr;
    load([&](engine::Scene& s) {
        // A 2 m zone, turned 30 degrees so its faces lie across the world axes.
        Object& z = trigger(s, "Zone", {0, 0, 0}, {2, 2, 2});
        z.setLocalEulerAngles({0, 30, 0});
        zone = &z.addComponent<Listener>();
        Object& o = s.createObject("Thing", &z);
        o.setLocalPosition(c.at);
        o.setLocalEulerAngles(c.degrees);
        o.addComponent<engine::RigidBody>().setKinematic(true);
        if (std::string(c.shape) == "sphere")
            o.addComponent<engine::SphereCollider>().setRadius(0.5f);
        else if (std::string(c.shape) == "box")
            o.addComponent<engine::BoxCollider>().setSize({1, 1, 1});
        else
            o.addComponent<engine::CapsuleCollider>().setHeight(2.0f); // radius 0.5
    });
    steps(2);
    EXPECT_EQ(!zone->of("enter").empty(), c.inside);
}

// Positions are in the zone's frame; its faces are at +-1. Touching counts from 1 cm apart.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ZoneEdge,
    ::testing::Values(
        Placement{"SphereHalfACentimetreOff", "sphere", {1.505f, 0, 0}, {0, 0, 0}, true},
        Placement{"SphereTwoCentimetresOff", "sphere", {1.52f, 0, 0}, {0, 0, 0}, false},
        Placement{"SphereOffACorner", "sphere", {1.4f, 1.4f, 0}, {0, 0, 0}, false},
        Placement{"SphereOverACorner", "sphere", {1.3f, 1.3f, 0}, {0, 0, 0}, true},
        Placement{"SphereInTheMiddle", "sphere", {0.2f, 0, 0}, {0, 0, 0}, true},
        Placement{"BoxHalfACentimetreOff", "box", {1.505f, 0.3f, 0}, {0, 0, 0}, true},
        Placement{"BoxTwoCentimetresOff", "box", {1.52f, 0.3f, 0}, {0, 0, 0}, false},
        Placement{"BoxEdgeOnJustApart", "box", {1.76f, 0, 0}, {0, 45, 0}, false},
        Placement{"BoxEdgeOnJustIn", "box", {1.66f, 0, 0}, {0, 45, 0}, true},
        Placement{"BoxCornerOffACorner", "box", {1.6f, 1.6f, 1.6f}, {35, 45, 0}, false},
        Placement{"BoxWhollyInside", "box", {0, 0, 0}, {10, 20, 30}, true},
        Placement{"CapsuleEndHalfACentimetreOff", "capsule", {2.005f, 0, 0}, {0, 0, 90}, true},
        Placement{"CapsuleEndTwoCentimetresOff", "capsule", {2.02f, 0, 0}, {0, 0, 90}, false},
        Placement{"CapsuleSideTwoCentimetresOff", "capsule", {1.52f, 0, 0}, {0, 0, 0}, false},
        Placement{"CapsuleTiltedPastACorner", "capsule", {1.5f, 1.5f, 0}, {0, 0, 45}, false},
        Placement{"CapsuleTiltedIntoACorner", "capsule", {1.5f, 1.5f, 0}, {0, 0, -45}, true}),
    [](const auto& info) { return std::string(info.param.name); });
