// The simulation pinned to a committed fingerprint: a few bodies falling onto a stack and
// knocking it over, their poses hashed bit for bit as they go. Two runs agreeing with each other
// is tested elsewhere; this one sees a Bullet, compiler or engine change that moves the bodies
// at all. The value holds in the release, the GCC sanitizer and the clang UBSan builds.
#include "physics_fixture.h"
#include "tests/support/pose_hash.h"

#include <string>
#include <vector>

using physicstest::PhysicsTest;

namespace {

// When a change moves the simulation on purpose (a new Bullet, a fix to the engine's stepping),
// put the value the failure prints here and say why in the commit.
constexpr std::uint64_t kPinnedPileHash = 0x6083d61b7ca839e4ull;

using test_support::hexFingerprint;

} // namespace

TEST_F(PhysicsTest, AFixedPileMovesExactlyAsPinned) {
    std::vector<engine::Object*> bodies;
    load([&](engine::Scene& s) {
        ground(s);
        // A stack of four crates, each turned a little on the one below.
        for (int i = 0; i < 4; ++i) {
            engine::Object& crate = box(s, "Crate" + std::to_string(i),
                                        {0.0f, 0.5f + 1.0f * i, 0.0f}, {1.0f, 1.0f, 1.0f}, 2.0f);
            crate.setLocalEulerAngles({0.0f, 9.0f * i, 0.0f});
            bodies.push_back(&crate);
        }
        // Balls dropped beside and onto it, one of them thrown at it.
        for (int i = 0; i < 3; ++i)
            bodies.push_back(&sphere(s, "Ball" + std::to_string(i),
                                     {0.4f * i - 0.4f, 6.0f + 1.5f * i, 0.3f * i}, 0.4f, 1.0f + i));
        bodies.push_back(&sphere(s, "Thrown", {-6.0f, 2.0f, 0.2f}, 0.5f, 4.0f));
    });
    body(*engine.findObject("Thrown")).setVelocity({9.0f, 2.0f, 0.0f});

    // 6 s, the poses taken every half second so the fall counts, not only where things rest.
    test_support::PoseHash hash;
    for (int half = 0; half < 12; ++half) {
        steps(25);
        for (const engine::Object* b : bodies)
            hash.add(*b);
    }
    // The thrown ball got there: the stack no longer stands as it was built.
    EXPECT_GT(engine.findObject("Thrown")->position().x, -2.0f);
    EXPECT_LT(engine.findObject("Crate3")->position().y, 3.4f);
    std::string poses;
    for (const engine::Object* b : bodies) {
        const engine::Vec3 p = b->position();
        poses += b->name() + " " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                 std::to_string(p.z) + "\n";
    }
    EXPECT_EQ(hexFingerprint(hash.value()), hexFingerprint(kPinnedPileHash))
        << "where the bodies ended:\n"
        << poses;
}
