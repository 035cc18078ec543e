/*
 * Drives rigid bodies through whole simulation steps and checks what gameplay code sees: contact
 * reports, poses and velocities. In most tests a scene is built inside load, the simulation is
 * stepped, then bodies are pushed or changed and stepped again before the results are read.
 * Contacts are read from Listener components, whose pointers are taken while the scene is being
 * built and used after it has run. The repeatability test instead builds an engine of its own for
 * each run.
 */
#include "physics_fixture.h"
#include "tests/support/test_engine.h"

using namespace physicstest;
using engine::Object;
using engine::Vec3;

namespace {

// Counts the records of one kind whose other side carries exactly this tag, so contacts with the
// ground or other objects don't disturb the count. No match gives 0.
int countTagged(const Listener& l, const std::string& what, const std::string& tag) {
    int n = 0;
    for (const Heard& h : l.of(what))
        if (h.otherTag == tag) ++n;
    return n;
}

} // namespace

TEST_F(PhysicsTest, RammingABarrelBeginsOneContactNamingTheRammer) {
    Listener* barrel = nullptr;
    Listener* goose = nullptr;
    load([&](engine::Scene& s) {
        ground(s);
        Object& b = box(s, "Barrel", {0, 0.5f, 4}, {1, 1, 1}, 5.0f);
        b.setTag("barrel");
        barrel = &b.addComponent<Listener>();
        Object& g = box(s, "Goose", {0, 0.5f, 0}, {1, 1, 1}, 20.0f);
        g.setTag("Player");
        goose = &g.addComponent<Listener>();
    });
    steps(5); // settle on the ground
    body(*engine.findObject("Goose")).setVelocity({0, 0, 6});
    steps(100);

    // Fatal on purpose: back() below needs at least one recorded contact.
    ASSERT_EQ(countTagged(*barrel, "contact", "Player"), 1);
    const Heard hit = barrel->of("contact").back();
    EXPECT_EQ(hit.other, "Goose");
    EXPECT_EQ(hit.otherCollider, "Goose");
    EXPECT_EQ(countTagged(*goose, "contact", "barrel"), 1);
    // The push moved the barrel along.
    EXPECT_GT(engine.findObject("Barrel")->position().z, 4.5f);
}

TEST_F(PhysicsTest, ABodylessColliderReportsTheObjectCarryingItsBody) {
    Listener* barrel = nullptr;
    load([&](engine::Scene& s) {
        ground(s);
        Object& b = box(s, "Barrel", {0, 0.5f, 4}, {1, 1, 1}, 5.0f);
        b.setTag("barrel");
        barrel = &b.addComponent<Listener>();
        // The body sits on an untagged parent; only its collider's own object says "Player".
        Object& car = s.createObject("Car");
        car.setLocalPosition({0, 0.5f, 0});
        car.addComponent<engine::RigidBody>().setMass(20.0f);
        // Mass 0 gives the bumper no body of its own, so its collider attaches to the parent's, as
        // the assertion after the settling steps confirms. Its local zero offset puts it at the
        // car's own position.
        Object& bumper = box(s, "Bumper", {0, 0, 0}, {1, 1, 1}, 0.0f, &car);
        bumper.setTag("Player");
    });
    steps(5);
    ASSERT_EQ(engine.findObject("Car/Bumper")->getComponent<engine::BoxCollider>()->attachedBody(),
              &body(*engine.findObject("Car")));
    body(*engine.findObject("Car")).setVelocity({0, 0, 6});
    steps(100);

    const auto contacts = barrel->of("contact");
    // Keeping only contacts with the bumper's collider leaves out the ground. Comparing the whole
    // list then checks the name and the count together: a second report would fail as well.
    std::vector<std::string> others;
    for (const Heard& h : contacts)
        if (h.otherCollider == "Bumper") others.push_back(h.other);
    ASSERT_EQ(others, std::vector<std::string>{"Car"});
    // A filter on "Player" sees nothing: the carrier is untagged.
    EXPECT_EQ(countTagged(*barrel, "contact", "Player"), 0);
}

TEST_F(PhysicsTest, SameInputsGiveTheSamePoses) {
    auto run = [](std::vector<Vec3>& out) {
        // A fresh engine for each run, so nothing from the first pile can carry over into the
        // second.
        test_support::TestEngine e;
        e.scenes().add("pile", [](engine::Scene& s, std::vector<std::string>&) {
            s.createObject("Ground").addComponent<engine::PlaneCollider>();
            for (int i = 0; i < 12; ++i) {
                Object& o = s.createObject("Box" + std::to_string(i));
                // Offsets and turns differ from box to box, so the pile lands unevenly. Box 5, for
                // example, starts at (0.6, 6.1, 0.2), turned 35 and 55 degrees, with mass 6.
                o.setLocalPosition({0.3f * (i % 3), 0.6f + 1.1f * i, 0.2f * (i % 2)});
                o.setLocalEulerAngles({7.0f * i, 11.0f * i, 0});
                o.addComponent<engine::RigidBody>().setMass(1.0f + i);
                o.addComponent<engine::BoxCollider>();
            }
            return true;
        });
        ASSERT_TRUE(e.loadSceneNow("pile"));
        for (int i = 0; i < 150; ++i)
            e.tick(kStep);
        for (int i = 0; i < 12; ++i)
            out.push_back(e.findObject("Box" + std::to_string(i))->position());
    };
    std::vector<Vec3> first, second;
    run(first);
    run(second);
    // If the first run failed to load, its list would be empty and the loops below would pass
    // having compared nothing.
    ASSERT_EQ(first.size(), 12u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Exact equality, with no tolerance: even a small rounding difference between the runs
        // counts as a failure.
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_EQ(first[i].z, second[i].z);
    }
    // The pile fell and came to rest above the ground, not through it.
    for (const Vec3& p : first)
        EXPECT_GT(p.y, 0.3f);
}

TEST_F(PhysicsTest, MovingAnObjectFromCodeTeleportsItsBody) {
    load([&](engine::Scene& s) {
        ground(s);
        box(s, "Crate", {0, 0.5f, 0}, {1, 1, 1}, 2.0f);
    });
    steps(10);
    Object& crate = *engine.findObject("Crate");
    crate.setPosition({5, 0.5f, -3});
    // Stepping on after the move shows that the new place survives simulation, rather than merely
    // reading back what was just set.
    steps(10);
    EXPECT_NEAR(crate.position().x, 5.0f, 0.01f);
    EXPECT_NEAR(crate.position().z, -3.0f, 0.01f);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, KinematicBodiesStopAndAreFreedAgain) {
    load([&](engine::Scene& s) { box(s, "Crate", {0, 20, 0}, {1, 1, 1}, 2.0f); });
    Object& crate = *engine.findObject("Crate");
    engine::RigidBody& rb = body(crate);
    steps(25); // falling
    ASSERT_LT(rb.velocity().y, -2.0f);

    rb.setKinematic(true);
    const float heldAt = crate.position().y;
    steps(50);
    EXPECT_FLOAT_EQ(crate.position().y, heldAt);
    EXPECT_EQ(rb.velocity(), Vec3{0.0f});
    // Impulses do not move a pinned body.
    rb.addForce({0, 0, 100}, engine::ForceMode::Impulse);
    steps(5);
    EXPECT_FLOAT_EQ(crate.position().z, 0.0f);

    // The body starts again from rest. At 9.81 m/s² the next 25 steps, half a second, give a drop
    // of about 1.2 m and a speed near 4.9 m/s, past both limits below.
    rb.setKinematic(false);
    steps(25);
    EXPECT_LT(crate.position().y, heldAt - 1.0f);
    EXPECT_LT(rb.velocity().y, -2.0f);
}

TEST_F(PhysicsTest, GravityOffFloatsAndMassChangesKeepTheBodyMoving) {
    load([&](engine::Scene& s) { box(s, "Barrel", {0, 10, 0}, {1, 1, 1}, 1.0f); });
    engine::RigidBody& rb = body(*engine.findObject("Barrel"));
    rb.setUseGravity(false);
    rb.addForce({100, 0, 100}, engine::ForceMode::Impulse);
    steps(10);
    EXPECT_NEAR(rb.velocity().x, 100.0f, 1e-3f);
    EXPECT_NEAR(rb.velocity().y, 0.0f, 1e-4f);
    EXPECT_NEAR(engine.findObject("Barrel")->position().y, 10.0f, 1e-4f);
    // Heavier, with gravity back: it falls, and the same impulse moves it less.
    rb.setUseGravity(true);
    rb.setMass(30.0f);
    // Clears the 100 m/s left from the first impulse, so the x velocity read below comes from the
    // second alone: 30 / 30 = 1 m/s.
    rb.setVelocity({0, 0, 0});
    rb.addForce({30, 0, 0}, engine::ForceMode::Impulse);
    steps(10);
    EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-3f);
    EXPECT_LT(rb.velocity().y, -1.5f);
}

struct FastCase {
    const char* name;
    float targetMass; ///< 0: a static wall
};

// PhysicsTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Tunnelling : public PhysicsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(Tunnelling, AFastBodyHitsAThinTargetInsteadOfPassingThrough) {
    Listener* target = nullptr;
    load([&](engine::Scene& s) {
        Object& t = box(s, "Target", {0, 0, 12}, {3, 3, 0.1f}, GetParam().targetMass);
        t.setTag("car");
        target = &t.addComponent<Listener>();
        Object& g = box(s, "Goose", {0, 0, 0}, {0.6f, 0.6f, 0.6f}, 20.0f);
        g.setTag("Player");
    });
    // There is no ground here, so gravity would pull both off the line of flight. The static wall
    // has no RigidBody, hence the null check.
    for (const char* n : {"Goose", "Target"})
        if (auto* rb = engine.findObject(n)->getComponent<engine::RigidBody>())
            rb->setUseGravity(false);
    steps(1);
    // 150 m/s is 3 m a step, thirty times the target's thickness.
    body(*engine.findObject("Goose")).setVelocity({0, 0, 150});
    steps(25);
    EXPECT_EQ(countTagged(*target, "contact", "Player"), 1);
    // Only the static wall must stop the goose. A loose target of mass 5 can be driven ahead by
    // the goose's 20, which may then rightly pass z = 12.
    if (GetParam().targetMass == 0.0f) {
        EXPECT_LT(engine.findObject("Goose")->position().z, 12.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Tunnelling,
                         ::testing::Values(FastCase{"StaticWall", 0.0f},
                                           FastCase{"LooseTarget", 5.0f}),
                         [](const auto& info) { return std::string(info.param.name); });
