// Targets blow up where the player can see them: a rammed barrel travels a few metres, not out of
// the town, and over the bot's levels the target shows in the main camera's picture (16:9) when
// its explosion effect turns on, nine times in ten.
#include "app/session.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/colliders.h"
#include "engine/render/components.h"
#include "game/objectives/barrel_hit.h"
#include "game/state/game_constants.h"
#include "tests/support/bot_level.h"
#include "tests/support/temp_dir.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

struct Seen {
    int explosions = 0;
    int inView = 0;
};

/// Whether `p` lies in the camera's picture, with a small margin inside its edges.
bool pointInView(const engine::Object& cam, const engine::Camera& c, engine::Vec3 p) {
    const engine::Vec3 d = p - cam.position();
    const float z = glm::dot(d, cam.forward());
    if (z < c.nearClipPlane || z > c.farClipPlane) return false;
    const float halfV = std::tan(glm::radians(c.fieldOfView) * 0.5f);
    const float halfH = halfV * 16.0f / 9.0f;
    return std::abs(glm::dot(d, cam.right()) / z) < 0.95f * halfH &&
           std::abs(glm::dot(d, cam.up()) / z) < 0.95f * halfV;
}

/// Whether some of the target shows: its centre or a corner of its collider's box.
bool inView(const engine::Object& cam, const engine::Camera& c, const engine::Object& target) {
    engine::Vec3 half{0.0f};
    if (const auto* box = target.getComponent<engine::BoxCollider>()) half = box->size() * 0.5f;
    if (const auto* capsule = target.getComponent<engine::CapsuleCollider>())
        half = {capsule->radius(), capsule->height() * 0.5f, capsule->radius()};
    if (pointInView(cam, c, target.position())) return true;
    for (int corner = 0; corner < 8; ++corner) {
        const engine::Vec3 local{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                 corner & 4 ? half.z : -half.z};
        if (pointInView(cam, c, target.transformPoint(local))) return true;
    }
    return false;
}

Seen playLevel(int level, std::uint64_t seed) {
    test_support::BotLevel run({.level = level, .seed = seed});
    Seen seen;
    if (!run.ready()) return seen;
    engine::Engine& e = run.engine();
    engine::Object* cam = e.findObject("Main Camera");
    const auto* camera = cam ? cam->getComponent<engine::Camera>() : nullptr;
    EXPECT_NE(camera, nullptr);
    if (!camera) return seen;
    std::set<const game::barrelHit*> counted;
    run.play(60 * 300, [&] {
        e.activeScene()->forEachObject([&](engine::Object& obj) {
            const auto* target = obj.getComponent<game::barrelHit>();
            if (!target || counted.count(target)) return;
            const engine::Object* effect =
                target->barrelBoom ? target->barrelBoom : target->carBoom;
            if (!effect || !effect->activeSelf()) return;
            counted.insert(target);
            ++seen.explosions;
            if (inView(*cam, *camera, obj))
                ++seen.inView;
            else if (std::getenv("VIEW_DEBUG")) {
                const engine::Vec3 d = obj.position() - cam->position();
                std::printf("  out: %s dist %.1f fwd %.1f right %.1f up %.1f\n", obj.path().c_str(),
                            glm::length(d), glm::dot(d, cam->forward()), glm::dot(d, cam->right()),
                            glm::dot(d, cam->up()));
            }
        });
    });
    return seen;
}

} // namespace

TEST(RammedBarrel, TravelsAFewMetresBeforeItBlowsUp) {
    test_support::TempDir dir("pondrage-barrel");
    pondrage::SessionOptions o;
    o.prefsFile = dir.path() / "prefs.json";
    o.analyticsFile = dir.path() / "analytics.jsonl";
    pondrage::Session session(o);
    std::string error;
    ASSERT_TRUE(session.init(error)) << error;
    engine::Engine& e = session.engine();
    game::GameConstants::activeLevel = 1;
    ASSERT_TRUE(session.open("GamePlay"));
    session.frame();
    engine::Object* barrel = e.findObject("Levels/Level1/Barrel1");
    engine::Object* goose = e.findWithTag("Player");
    ASSERT_TRUE(barrel && goose);
    const engine::Vec3 from = barrel->position();
    engine::Collision ram;
    ram.other = goose;
    barrel->getComponent<game::barrelHit>()->onCollisionEnter(ram);
    const engine::Object* effect = barrel->getComponent<game::barrelHit>()->barrelBoom;
    while (!effect->activeSelf() && e.time().frameCount < 600)
        session.frame();
    const engine::Vec3 d = barrel->position() - from;
    const float travelled = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_GT(travelled, 3.0f);
    EXPECT_LT(travelled, 15.0f);
}

// Over the bot's ten seeds of levels 1 to 6 (about 200 explosions), nine in ten targets show when
// they blow: the chase camera stands far and high enough back that a car rammed three times or a
// barrel knocked aside stays in its picture.
TEST(ExplosionsInView, NineInTenTargetsBlowUpInThePicture) {
    Seen all;
    for (int level = 1; level <= 6; ++level)
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            const Seen s = playLevel(level, seed);
            all.explosions += s.explosions;
            all.inView += s.inView;
            std::printf("level %d seed %llu: %d of %d in view\n", level,
                        static_cast<unsigned long long>(seed), s.inView, s.explosions);
        }
    std::printf("in view: %d of %d\n", all.inView, all.explosions);
    ASSERT_GT(all.explosions, 150);
    EXPECT_GE(all.inView * 10, all.explosions * 9) << all.inView << " of " << all.explosions;
}
