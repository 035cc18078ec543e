// A bot level pinned to a committed fingerprint: level 1 on seed 1, the bot ramming barrels until
// the level is done, every body's pose hashed bit for bit once a second. Two runs agreeing is
// tested elsewhere; this one sees a Bullet, compiler, engine or game change that moves the play
// at all. The value holds in the release, the GCC sanitizer and the clang UBSan builds.
#include "app/bot.h"
#include "app/session.h"
#include "engine/controls/controls_feed.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/rigid_body.h"
#include "game/state/game_constants.h"
#include "tests/support/pose_hash.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// When a change moves level 1's play on purpose (a new Bullet, a change to the goose, the bot or
// the level), put the value the failure prints here and say why in the commit.
constexpr std::uint64_t kPinnedLevelHash = 0xebe0d72d48c1d9eeull;

using test_support::hexFingerprint;

} // namespace

TEST(PinnedPlay, LevelOneOnSeedOneMovesExactlyAsPinned) {
    test_support::TempDir dir("pondrage-pinned");
    pondrage::SessionOptions o;
    o.prefsFile = dir.path() / "prefs.json";
    o.analyticsFile = dir.path() / "analytics.jsonl";
    o.seed = 1;
    pondrage::Session session(o);
    std::string error;
    ASSERT_TRUE(session.init(error)) << error;
    engine::Engine& e = session.engine();
    e.log().setChannelEnabled("ui", false);
    game::GameConstants::activeLevel = 1;
    ASSERT_TRUE(session.open("GamePlay"));
    engine::ControlsFeed feed(e);
    pondrage::BotSettings settings;
    settings.firstLevel = settings.lastLevel = 1;
    pondrage::Bot bot(e, feed, settings, e.randomStream("bot"));

    test_support::PoseHash hash;
    int bodies = 0;
    auto hashBodies = [&] {
        bodies = 0;
        e.activeScene()->forEachObject([&](engine::Object& obj) {
            if (!obj.getComponent<engine::RigidBody>()) return;
            hash.add(obj);
            ++bodies;
        });
    };
    // Until the bot has done the level (a minute at most), the poses taken every second.
    while (e.time().frameCount < 60 * 60 && bot.step()) {
        session.frame();
        if (e.time().frameCount % 60 == 0) hashBodies();
    }
    hashBodies();
    EXPECT_EQ(bot.report().completed, std::vector<int>{1}) << bot.report().reason;
    EXPECT_GT(bodies, 10) << "the level's bodies were hashed";
    const engine::Object* goose = e.findWithTag("Player");
    ASSERT_NE(goose, nullptr);
    EXPECT_EQ(hexFingerprint(hash.value()), hexFingerprint(kPinnedLevelHash))
        << "after " << e.time().frameCount << " frames the goose is at " << goose->position().x
        << ", " << goose->position().y << ", " << goose->position().z;
}
