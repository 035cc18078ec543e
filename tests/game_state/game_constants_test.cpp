/*
 * Checks the static game state: a reset brings it back to its starting values, levels 1 to 15 each
 * have a target, and the two store links are built from the store settings. The fields are shared
 * by the whole process, so a value written in one test is still there in the next. Tests that
 * bring in another store therefore end with a plain reset.
 */
#include "game/state/game_constants.h"

#include <gtest/gtest.h>

using game::GameConstants;

namespace {

TEST(GameConstants, FreshStartResetsWhatOutlivesScenes) {
    GameConstants::activeLevel = 5;
    GameConstants::activeCharacter = 3;
    GameConstants::activeMode = 2;
    GameConstants::rateUsCount = 1;
    GameConstants::hitCount = 9;
    GameConstants::policyPanelOn = true;
    GameConstants::resetForNewProcess();
    EXPECT_EQ(GameConstants::activeLevel, 1);
    EXPECT_EQ(GameConstants::activeCharacter, 1);
    EXPECT_EQ(GameConstants::activeMode, 1);
    EXPECT_EQ(GameConstants::rateUsCount, 0);
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_EQ(GameConstants::toggleAdCheck, 1);
    EXPECT_FALSE(GameConstants::policyPanelOn);
}

TEST(GameConstants, FreshStartPutsEveryFieldBackAndKeepsTheStoreGiven) {
    // Dirties one field of several kinds (array element, vector, bool, float, string), then
    // compares the whole state, so a field that the reset skips shows up without being listed.
    GameConstants::riderCount[0] = 9;
    GameConstants::position.push_back(nullptr);
    GameConstants::isLevelFail = true;
    GameConstants::throttle = 0.5f;
    GameConstants::packageName = "other";
    GameConstants::resetForNewProcess();
    EXPECT_TRUE(GameConstants::state() == game::GameState{});

    game::StoreSettings other;
    other.webHost = "https://store.example.org";
    GameConstants::isAlert = true;
    GameConstants::resetForNewProcess(other);
    game::GameState expected;
    expected.store = other;
    // The links are derived from the store, so setting the store alone would leave the default
    // links in the expected state and the comparison would fail.
    expected.moreAppsLink = game::makeMoreAppsLink(other);
    expected.rateUsLink = game::makeRateUsLink(other, game::kPackageName);
    EXPECT_TRUE(GameConstants::state() == expected);
    GameConstants::resetForNewProcess();
}

TEST(GameConstants, TargetsPerLevel) {
    const int targets[] = {2, 2, 3, 3, 4, 6, 3, 2, 3, 2, 3, 1, 4, 5, 5};
    for (int level = 1; level <= 15; ++level)
        EXPECT_EQ(GameConstants::targetForLevel(level), targets[level - 1]) << "level " << level;
    // 0 and 16 lie just outside the table on either side and give 0.
    EXPECT_EQ(GameConstants::targetForLevel(0), 0);
    EXPECT_EQ(GameConstants::targetForLevel(16), 0);
}

TEST(GameConstants, StoreLinks) {
    GameConstants::resetForNewProcess();
    EXPECT_EQ(GameConstants::rateUsLink,
              "https://play.google.com/store/apps/details?id=com.trovik.pondrage.game");
    EXPECT_EQ(GameConstants::moreAppsLink,
              "https://play.google.com/store/apps/developer?id=Trovik+Games");

    game::StoreSettings other;
    other.webHost = "https://store.example.org";
    other.developerName = "Pond";
    GameConstants::resetForNewProcess(other);
    EXPECT_EQ(GameConstants::rateUsLink,
              "https://store.example.org/store/apps/details?id=com.trovik.pondrage.game");
    EXPECT_EQ(GameConstants::moreAppsLink,
              "https://store.example.org/store/apps/developer?id=Pond");

    // A name with query characters cannot add parameters to the link.
    other.developerName = "A&B=c d/é";
    // Applies the settings without a reset. In the link & becomes %26, = becomes %3D, the space
    // becomes +, / becomes %2F, and é becomes its two UTF-8 bytes, %C3%A9.
    GameConstants::applyStoreSettings(other);
    EXPECT_EQ(GameConstants::moreAppsLink,
              "https://store.example.org/store/apps/developer?id=A%26B%3Dc+d%2F%C3%A9");
    GameConstants::resetForNewProcess();
}

} // namespace
