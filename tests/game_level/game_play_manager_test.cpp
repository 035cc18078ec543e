/*
 * Plays levels through the game play manager and checks completion, failure, pausing, unlocking,
 * leaving and the outcomes announced to listeners. A test opens a level, sets GameConstants or
 * calls the manager as a button would, advances time with frame() or run(), and then reads panels,
 * time scale, stored preferences and the recorded trace. GameConstants is static and outlives a
 * scene, while opening a level resets its counters and flags. Values meant for a level must
 * therefore be set after open(), and scene options before it.
 */
#include "engine/prefs/prefs.h"
#include "engine/vehicle/vehicle.h"
#include "level_scene.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using game::GameConstants;
using level_test::LevelScene;

namespace {

// Needs a running test, because current_test_info() is null outside one.
std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

struct CompletionCase {
    int level;
    int hits;          ///< what the count is set to
    bool completes;    ///< after 5 s
    const char* shown; ///< progress text
};

// The parameterised cases run as the suite "Levels/CompletionRule". The plain tests further down
// use the same name without the prefix, so GoogleTest keeps them as a separate suite with the
// default fixture.
class CompletionRule : public ::testing::TestWithParam<CompletionCase> {};

// A single frame is enough for the manager to show the count and, if it equals the target, to set
// oneTimeCheck. The panel, the flag and the freeze follow only when the 5 s wait is over.
TEST_P(CompletionRule, CountAgainstLevelTarget) {
    const CompletionCase c = GetParam();
    LevelScene scene(testName());
    scene.open(c.level);
    // Has to come after open(), which sets the count back to 0.
    GameConstants::hitCount = c.hits;
    scene.frame();
    EXPECT_EQ(scene.label("Canvas/Count"), c.shown);
    EXPECT_EQ(scene.gpm().oneTimeCheck, c.completes);

    // With the frame before it this stays just under 5 s, and the next 0.2 s goes just past it.
    scene.run(4.9f);
    EXPECT_FALSE(scene.active("LevelCompletePanel")) << "completion waits 5 s";
    scene.run(0.2f);
    EXPECT_EQ(scene.active("LevelCompletePanel"), c.completes);
    EXPECT_EQ(GameConstants::isLevelComplete, c.completes);
    EXPECT_EQ(scene.engine.time().timeScale, c.completes ? 0.0f : 1.0f);
}

// Completion needs the count to equal the target: on level 3, 3 completes while 2 does not. Level
// 7 does not complete even at 3 of 3, and on level 1 a count far above 2 does not complete either.
INSTANTIATE_TEST_SUITE_P(
    Levels, CompletionRule,
    ::testing::Values(CompletionCase{1, 2, true, "2 / 2"}, CompletionCase{1, 1, false, "1 / 2"},
                      CompletionCase{2, 2, true, "2 / 2"}, CompletionCase{3, 3, true, "3 / 3"},
                      CompletionCase{3, 2, false, "2 / 3"}, CompletionCase{4, 3, true, "3 / 3"},
                      CompletionCase{5, 4, true, "4 / 4"}, CompletionCase{5, 3, false, "3 / 4"},
                      CompletionCase{6, 6, true, "6 / 6"}, CompletionCase{6, 5, false, "5 / 6"},
                      // Level 7 shows its target but completes only through its objectives.
                      CompletionCase{7, 3, false, "3 / 3"}, CompletionCase{7, 9, false, "9 / 3"},
                      // Beyond the loader's levels the table still gives the target to show.
                      CompletionCase{12, 1, false, "1 / 1"}, CompletionCase{16, 1, false, "1 / 0"},
                      // A count of many digits is shown whole.
                      CompletionCase{1, 1234567890, false, "1234567890 / 2"}),
    [](const auto& info) {
        // Level and count together must be unique. GoogleTest accepts only letters, digits and
        // underscores here, so a negative count could not be a case of this table: its minus sign
        // would make the name invalid.
        return "Level" + std::to_string(info.param.level) + "_Hits" +
               std::to_string(info.param.hits);
    });

// The smallest int is the longest to print, with ten digits and a minus sign. Together with " / 2"
// the label has 15 characters, and a buffer sized for ordinary counts would cut it.
TEST(CompletionRule, TheLongestCountFitsTheDisplay) {
    LevelScene scene(testName());
    scene.open(1);
    GameConstants::hitCount = std::numeric_limits<int>::min();
    scene.frame();
    EXPECT_EQ(scene.label("Canvas/Count"), "-2147483648 / 2");
}

TEST(CompletionRule, CountThatJumpsPastTheTargetNeverCompletes) {
    // Two barrels counted in the same frame take level 1 from 1 straight to 3: the count never
    // equals the target, so the level does not complete through it.
    LevelScene scene(testName());
    scene.open(1);
    GameConstants::hitCount = 1;
    scene.frame();
    GameConstants::hitCount = 3;
    scene.frame();
    EXPECT_EQ(scene.label("Canvas/Count"), "3 / 2");
    EXPECT_FALSE(scene.gpm().oneTimeCheck);
    scene.run(5.1f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    // A completion would have raised activeLevel to 2, so the 1 confirms that none took place.
    EXPECT_EQ(GameConstants::activeLevel, 1);
    EXPECT_EQ(scene.count("analytics", "LevelComplete_levelNumber_1"), 0);
}

TEST(CompletionRule, PlayerStillMovesDuringTheFiveSeconds) {
    LevelScene scene(testName());
    scene.open(1);
    GameConstants::hitCount = 2;
    scene.run(2.0f);
    // The freeze belongs to the completion itself, not to reaching the target, so time still runs
    // 2 s into the 5 s wait.
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST(Latch, HandledFailRequestBlocksCompletion) {
    LevelScene scene(testName());
    scene.open(1);
    GameConstants::isLevelFail = true;
    scene.frame();
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    EXPECT_EQ(scene.engine.time().timeScale, 0.0f);
    EXPECT_EQ(scene.count("analytics", "LevelFail_levelNumber_1"), 1);

    // Even with the game running again, the count cannot complete this scene any more, and the
    // request that stays set is not turned into a second failure.
    scene.engine.time().timeScale = 1.0f;
    GameConstants::hitCount = 2;
    // Longer than the 5 s wait, so a completion started by the count would have shown its panel by
    // now.
    scene.run(6.0f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    EXPECT_EQ(scene.count("analytics", "LevelFail_levelNumber_1"), 1);
}

TEST(Latch, PendingCompletionIgnoresFailRequestButNotDirectGameOver) {
    LevelScene scene(testName());
    scene.open(2);
    GameConstants::hitCount = 2;
    // This frame starts the pending completion. The fail request must come after it, because
    // whichever is handled first blocks the other.
    scene.frame();
    GameConstants::isLevelFail = true; // the countdown running out meanwhile
    scene.run(1.0f);
    EXPECT_FALSE(scene.active("LevelFailPanel"));
    // Brings the total since the target was reached to just over 5.1 s, so the pending completion
    // has happened.
    scene.run(4.1f);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));

    // An obstacle's own GameOver call is not latched: each call repeats the sequence.
    scene.gpm().GameOver();
    scene.gpm().GameOver();
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    // The events carry level 3 although level 2 was played, because the completion had already
    // raised activeLevel when GameOver() was called.
    EXPECT_EQ(scene.count("analytics", "LevelFail_levelNumber_3"), 2);
}

TEST(Latch, SecondLevelCompleteInOneSceneAdvancesOnce) {
    // The count's scheduled completion and an objective's direct call in the same scene.
    LevelScene scene(testName());
    scene.open(2);
    GameConstants::hitCount = 2;
    scene.frame();
    // Completes the level at once, while the completion scheduled by the frame above is still
    // pending.
    scene.gpm().LevelComplete();
    scene.run(5.1f);
    // Each completion that counts raises the level by one, so counting both would leave 4 here and
    // in the stored unlock.
    EXPECT_EQ(GameConstants::activeLevel, 3);
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("unlockedLevels", 0), 3);
    EXPECT_EQ(scene.count("analytics", "LevelComplete_levelNumber_2"), 1);
}

TEST(Latch, CompletionDueAfterLeavingForTheMenuLetsTheMenuLoad) {
    // Paused with the completion pending, then "main menu": the loading panel is up when the
    // completion falls due.
    LevelScene scene(testName());
    scene.open(1);
    GameConstants::hitCount = 2;
    scene.frame();
    // Uses up 3 of the 5 s, so about 2 s of the completion wait remain when the game is paused.
    scene.run(3.0f);
    scene.gpm().pauseGame();
    scene.gpm().toMainMenu();
    // Leaving sets time running again. These 2.5 s are enough for the remaining 2 s of the
    // completion, but end before the menu loads at 3 s, so the state in between can be checked.
    scene.run(2.5f);
    // The unlock is stored as usual...
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("unlockedLevels", 0), 2);
    EXPECT_EQ(scene.count("analytics", "LevelComplete_levelNumber_1"), 1);
    // ...but nothing covers the loading panel and the game runs on to the menu.
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);
    // Reaches 3.5 s after toMainMenu(), past its 3 s delay. Had the completion frozen the game,
    // the menu would never have loaded.
    scene.run(1.0f);
    EXPECT_EQ(scene.engine.activeSceneName(), "MainMenu");
}

TEST(LevelStart, ResetsSharedStateAndLogsStart) {
    LevelScene scene(testName());
    // These are all set before open() to stand for what an earlier level left behind. Being
    // static, they would carry over into the next level if its start did not clear them.
    GameConstants::hitCount = 5;
    GameConstants::isLevelComplete = true;
    GameConstants::isLevelFail = true;
    GameConstants::firstObjectiveCleared = true;
    GameConstants::fourthObjectiveCleared = true;
    GameConstants::enemyDeadCount = 3;
    GameConstants::isAlert = true;
    GameConstants::lastEnemyCheck = true;
    // A level that ended on a panel leaves time stopped. If the start did not restore it, the new
    // level would begin frozen.
    scene.engine.time().timeScale = 0.0f;
    scene.open(4);
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_FALSE(GameConstants::isLevelComplete);
    EXPECT_FALSE(GameConstants::isLevelFail);
    EXPECT_FALSE(GameConstants::firstObjectiveCleared);
    EXPECT_FALSE(GameConstants::fourthObjectiveCleared);
    EXPECT_EQ(GameConstants::enemyDeadCount, 0);
    EXPECT_FALSE(GameConstants::isAlert);
    EXPECT_FALSE(GameConstants::lastEnemyCheck);
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);
    EXPECT_EQ(scene.engine.platform().orientation(), engine::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(scene.count("analytics", "LevelStart_levelNumber_4"), 1);
    EXPECT_FALSE(scene.active("LevelFailPanel")) << "the cleared fail request is not acted on";
}

TEST(LevelStart, QuietensTheMusic) {
    LevelScene scene(testName());
    scene.open(1);
    EXPECT_FLOAT_EQ(scene.obj("Music").getComponent<engine::AudioSource>()->volume, 0.05f);
}

// Levels 5 and 7 are there to show that the button is hidden by an exact match with 6, not from
// level 6 onwards. Each pass has a scene of its own with the level in its name.
TEST(LevelStart, NextLevelButtonHiddenOnlyOnLevelSix) {
    for (int level : {5, 6, 7}) {
        LevelScene scene(testName() + std::to_string(level));
        scene.open(level);
        EXPECT_EQ(scene.active("LevelCompletePanel/NextBtn"), level != 6) << "level " << level;
    }
}

TEST(Unlock, StoresProgressWithoutEverLoweringIt) {
    LevelScene scene(testName());
    scene.open(2);
    // The default of -1 differs from any level number, so reading it back shows that the key has
    // not been written yet.
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("unlockedLevels", -1), -1)
        << "fresh install";
    scene.gpm().LevelComplete();
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("unlockedLevels", 0), 3);
    EXPECT_EQ(GameConstants::activeLevel, 3);

    // Replaying level 1 raises activeLevel but keeps the stored 3.
    scene.open(1);
    // Completing level 1 would unlock 2, which is below the stored 3, so the stored value stays
    // while activeLevel still moves to 2.
    scene.gpm().LevelComplete();
    EXPECT_EQ(GameConstants::activeLevel, 2);
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("unlockedLevels", 0), 3);

    // The store was saved: a new process reading the same file sees 3.
    engine::Prefs reread(scene.engine.log());
    // The path is dereferenced without a check, so the scene's store must have been opened from a
    // file before this.
    reread.open(*scene.engine.service<engine::Prefs>()->path());
    EXPECT_EQ(reread.getInt("unlockedLevels", 0), 3);
}

TEST(Unlock, FirstCompletionOfLevelThreeUnlocksFreeMode) {
    LevelScene scene(testName());
    scene.open(3);
    scene.gpm().LevelComplete();
    EXPECT_TRUE(scene.active("UnlockPanel2"));
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("freeModeStatus", 0), 1);
    // Remembers how often the key has been written, so that the second completion can be shown to
    // write nothing, which reading the value 1 again could not show.
    const int setsAfterFirst = scene.count("prefs", "set freeModeStatus=1");

    scene.open(3);
    scene.gpm().LevelComplete();
    EXPECT_FALSE(scene.active("UnlockPanel2"));
    EXPECT_EQ(scene.count("prefs", "set freeModeStatus=1"), setsAfterFirst);
}

TEST(Unlock, FreeModeStatusOtherThanOneCountsAsLocked) {
    LevelScene scene(testName());
    // The check is for exactly 1, not for a non-zero value: a stored 2 still brings up the panel
    // and is then replaced by 1.
    scene.engine.service<engine::Prefs>()->setInt("freeModeStatus", 2);
    scene.open(3);
    scene.gpm().LevelComplete();
    EXPECT_TRUE(scene.active("UnlockPanel2"));
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("freeModeStatus", 0), 1);
}

// The completion has already moved activeLevel to 3, so restartGame() has to take it back to 2
// before the scene reloads.
TEST(Restart, AfterCompletionReplaysTheSameLevel) {
    LevelScene scene(testName());
    scene.open(2);
    scene.gpm().LevelComplete();
    scene.gpm().restartGame();
    scene.frame(); // the reload happens at the end of the frame
    // Runs the first frame of the reloaded scene, after the frame before it ended with the reload.
    scene.frame();
    EXPECT_EQ(GameConstants::activeLevel, 2);
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);
    // One start comes from open() and one from the reload.
    EXPECT_EQ(scene.count("analytics", "LevelStart_levelNumber_2"), 2);
    EXPECT_TRUE(scene.active("Levels/Level2"));
}

// Unlike restartGame(), this call leaves the raised activeLevel alone, so the reload after
// completing level 2 opens level 3.
TEST(Restart, WithAdAfterCompletionStartsTheNextLevel) {
    LevelScene scene(testName());
    scene.open(2);
    scene.gpm().LevelComplete();
    scene.gpm().restartGameWithAd();
    scene.frame();
    scene.frame();
    EXPECT_EQ(GameConstants::activeLevel, 3);
    EXPECT_EQ(scene.count("analytics", "LevelStart_levelNumber_3"), 1);
    EXPECT_TRUE(scene.active("Levels/Level3"));
}

// A failure does not raise activeLevel, so restartGame() must not step it back here; doing so
// regardless would replay level 3 instead of 4.
TEST(Restart, AfterFailureReplaysTheSameLevel) {
    LevelScene scene(testName());
    scene.open(4);
    scene.gpm().GameOver();
    scene.gpm().restartGame();
    scene.frame();
    scene.frame();
    EXPECT_EQ(GameConstants::activeLevel, 4);
    EXPECT_EQ(scene.count("analytics", "LevelStart_levelNumber_4"), 2);
}

// The counter survives opening the level again and goes 1, 0, 1, 0 over the four completions, with
// the panel offered each time it returns to 0. The expected pattern depends on the counter being 0
// at the start.
TEST(RateUs, OfferedOnEverySecondCompletion) {
    LevelScene scene(testName());
    std::vector<bool> offered;
    for (int run = 0; run < 4; ++run) {
        scene.open(1);
        scene.gpm().LevelComplete();
        offered.push_back(scene.active("RateUsPanel"));
    }
    EXPECT_EQ(offered, (std::vector<bool>{false, true, false, true}));
}

TEST(RateUs, NeverShownOnceRatedButCounterRuns) {
    LevelScene scene(testName());
    scene.engine.service<engine::Prefs>()->setInt("rateUs", 1);
    for (int run = 0; run < 4; ++run) {
        scene.open(1);
        scene.gpm().LevelComplete();
        EXPECT_FALSE(scene.active("RateUsPanel"));
        // The counter keeps alternating although the panel stays hidden: 1 after the first and
        // third completion, 0 after the second and fourth.
        EXPECT_EQ(GameConstants::rateUsCount, run % 2 == 0 ? 1 : 0);
    }
}

TEST(RateUs, ButtonOpensStorePageAndStoresRated) {
    LevelScene scene(testName());
    scene.open(1);
    scene.gpm().LevelComplete();
    // A second completion is needed because the first one does not offer the panel.
    scene.open(1);
    scene.gpm().LevelComplete();
    ASSERT_TRUE(scene.active("RateUsPanel"));
    scene.gpm().RateUs();
    EXPECT_FALSE(scene.active("RateUsPanel"));
    ASSERT_EQ(scene.engine.platform().openedUrls().size(), 1u);
    EXPECT_EQ(scene.engine.platform().openedUrls()[0],
              "https://play.google.com/store/apps/details?id=com.trovik.pondrage.game");
    EXPECT_EQ(scene.engine.service<engine::Prefs>()->getInt("rateUs", 0), 1);
    // at() gives a position in the trace, negative when nothing matches. Searching for the save
    // from that position on shows that the rating was written to disk after it was set, not merely
    // held in memory.
    const int set = scene.at("prefs", "set rateUs=1");
    ASSERT_GE(set, 0);
    EXPECT_GT(scene.at("prefs", "save", set), set);
}

TEST(PauseResume, FreezesSilencesAndAsksForPauseAd) {
    LevelScene scene(testName());
    scene.open(1);
    // An ad has to be ready beforehand, so that the pause has one to show.
    scene.loadInterstitial();
    auto& gpm = scene.gpm();
    gpm.pauseGame();
    EXPECT_TRUE(GameConstants::pauseCheck);
    EXPECT_FALSE(gpm.listener->enabled());
    EXPECT_EQ(gpm.BtnSound->playCount(), 1);
    EXPECT_EQ(scene.engine.time().timeScale, 0.0f);
    EXPECT_FALSE(gpm.updateCheck);
    EXPECT_TRUE(scene.active("PausePanel"));
    EXPECT_TRUE(scene.trace.has("ad", "show Game_Pause"));

    gpm.resumeGame();
    EXPECT_TRUE(gpm.listener->enabled());
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);
    EXPECT_TRUE(gpm.updateCheck);
    EXPECT_FALSE(scene.active("PausePanel"));
    EXPECT_TRUE(GameConstants::pauseCheck) << "cleared 0.4 s after resuming";
    // The two runs end 0.35 and 0.45 s after resuming, on either side of the 0.4 s at which
    // pauseCheck is cleared.
    scene.run(0.35f);
    EXPECT_TRUE(GameConstants::pauseCheck);
    scene.run(0.1f);
    EXPECT_FALSE(GameConstants::pauseCheck);
}

TEST(PauseResume, PendingCompletionWaitsWhilePaused) {
    LevelScene scene(testName());
    scene.open(1);
    GameConstants::hitCount = 2;
    scene.run(1.0f);
    scene.gpm().pauseGame();
    // None of these 10 s count towards the completion. The 1.0 s before the pause and the 4.1 s
    // after it add up to 5.1 s, just past the wait.
    scene.run(10.0f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    scene.gpm().resumeGame();
    scene.run(4.1f);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
}

TEST(Navigation, MainMenuShowsAdAtOneAndAHalfAndLoadsAtThree) {
    LevelScene scene(testName());
    scene.open(1);
    scene.loadInterstitial();
    scene.gpm().pauseGame();
    // Pausing has already shown the first ad, so leaving needs another one loaded.
    scene.loadInterstitial(); // real time runs while paused
    // Drops what the pause recorded, so the ad checks below see only what leaving causes.
    scene.trace.clear();
    scene.gpm().toMainMenu();
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);
    EXPECT_TRUE(scene.active("LoadingPanel"));
    // Checks at 1.45 and 1.55 s bracket the ad at 1.5 s, and the last run ends at 3.05 s, just
    // after the load at 3 s.
    scene.run(1.45f);
    EXPECT_FALSE(scene.trace.has("ad", "show GamePlay_To_MainMenu"));
    scene.run(0.1f);
    EXPECT_TRUE(scene.trace.has("ad", "show GamePlay_To_MainMenu"));
    scene.run(1.5f);
    EXPECT_EQ(scene.engine.activeSceneName(), "MainMenu");
}

// The button is held as a pointer to a member function and called on the scene's manager. A delay
// of 0 means the scene is loaded without waiting, and clicks is how often the button sound is
// expected to have played.
struct LeaveCase {
    const char* name;
    void (game::GamePlayManager::*op)();
    float delay;
    const char* scene;
    int clicks;
};

class Leave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(Leave, LoadsItsSceneAfterItsDelay) {
    const LeaveCase c = GetParam();
    LevelScene scene(testName() + c.name);
    scene.open(1);
    scene.gpm().GameOver(); // frozen: the buttons must unfreeze for their delays to run
    // Held from before the button is pressed and read before another frame runs, while the scene
    // that owns the sound is still loaded.
    auto* click = scene.gpm().BtnSound;
    const std::string load = std::string("load ") + c.scene;
    // Counts are compared with this starting value, so a load traced earlier, before the button
    // was pressed, is not mistaken for the button's own.
    const int loadsBefore = scene.count("scene", load);
    (scene.gpm().*c.op)();
    EXPECT_EQ(click->playCount(), c.clicks);
    if (c.delay > 0.0f) {
        // For the 3 s buttons this checks at 2.9 s that nothing has loaded yet, and the next run
        // looks again at 3.1 s.
        scene.run(c.delay - 0.1f);
        EXPECT_EQ(scene.count("scene", load), loadsBefore);
        scene.run(0.2f);
    } else {
        scene.frame(); // an immediate load switches at the end of the frame
    }
    EXPECT_EQ(scene.count("scene", load), loadsBefore + 1);
    EXPECT_EQ(scene.engine.activeSceneName(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Leave,
    ::testing::Values(
        LeaveCase{"toMainMenu", &game::GamePlayManager::toMainMenu, 3.0f, "MainMenu", 1},
        LeaveCase{"toMainMenuWithAd", &game::GamePlayManager::toMainMenuWithAd, 3.0f, "MainMenu",
                  1},
        LeaveCase{"gotoLevelSelection", &game::GamePlayManager::gotoLevelSelection, 3.0f,
                  "GamePlay", 1},
        LeaveCase{"continueBtn", &game::GamePlayManager::continueBtn, 3.0f, "GamePlay", 0},
        LeaveCase{"toVehicleSelection", &game::GamePlayManager::toVehicleSelection, 0.0f,
                  "CharacterSelection", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Panels, ConfirmAndCompletePanelToggles) {
    LevelScene scene(testName());
    scene.open(1);
    auto& gpm = scene.gpm();
    // Brings up the fail panel, which the confirm panel then replaces and gives back when it is
    // closed.
    gpm.GameOver();
    gpm.toggleConfirmPanel(true);
    EXPECT_FALSE(scene.active("LevelFailPanel"));
    EXPECT_TRUE(scene.active("ConfirmPanel"));
    EXPECT_FALSE(gpm.updateCheck);
    gpm.toggleConfirmPanel(false);
    EXPECT_TRUE(scene.active("LevelFailPanel"));
    EXPECT_FALSE(scene.active("ConfirmPanel"));

    // This toggle drives the time scale as well as the panel: on stops the game and off sets it
    // running, even though GameOver() had frozen it earlier in this test.
    gpm.toggleComplatePanel(true);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    EXPECT_EQ(scene.engine.time().timeScale, 0.0f);
    gpm.toggleComplatePanel(false);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    EXPECT_EQ(scene.engine.time().timeScale, 1.0f);

    gpm.toggleUnlockPanel(true);
    EXPECT_TRUE(scene.active("UnlockPanel"));
    gpm.toggleUnlockPanel(false);
    EXPECT_FALSE(scene.active("UnlockPanel"));
}

TEST(DuckAttack, AttackAndDummyBoxForOneSecond) {
    LevelScene scene(testName());
    scene.open(1);
    auto* animator = scene.obj("Goat/Model").getComponent<engine::Animator>();
    auto* box = scene.obj("Goat/DuckDummy").getComponent<engine::BoxCollider>();
    // The collider has to start disabled, or finding it enabled after the attack would prove
    // nothing.
    ASSERT_FALSE(box->enabled());
    scene.gpm().DuckAttacking();
    EXPECT_TRUE(animator->getBool("duckAttack"));
    EXPECT_TRUE(box->enabled());
    // Checks at 0.9 and 1.1 s bracket the one second after which the animation flag and the
    // collider are both switched back.
    scene.run(0.9f);
    EXPECT_TRUE(animator->getBool("duckAttack"));
    EXPECT_TRUE(box->enabled());
    scene.run(0.2f);
    EXPECT_FALSE(animator->getBool("duckAttack"));
    EXPECT_FALSE(box->enabled());
}

TEST(Controls, ChangeControlsTogglesTheSteeringWheelStartingWithOff) {
    LevelScene scene(testName());
    scene.open(1);
    auto& settings = *scene.engine.service<engine::VehicleSettings>();
    // Fixes the starting state, so that the first press has something to turn off. The reference
    // stays valid across the presses and shows what changeControls() wrote to the shared settings.
    settings.useSteeringWheel = true;
    std::vector<bool> wheel;
    for (int press = 0; press < 3; ++press) {
        scene.gpm().changeControls();
        wheel.push_back(settings.useSteeringWheel);
    }
    EXPECT_EQ(wheel, (std::vector<bool>{false, true, false}));
}

TEST(Controls, SirenToggleFlips) {
    LevelScene scene(testName());
    scene.open(1);
    scene.gpm().toggleSiren();
    EXPECT_TRUE(scene.gpm().sirenCheck);
    scene.gpm().toggleSiren();
    EXPECT_FALSE(scene.gpm().sirenCheck);
}

// The trace a player sees when the second barrel of level 1 goes down.
TEST(EndToEnd, LevelOneSecondHitCompletesFiveSecondsLater) {
    LevelScene scene(testName());
    scene.open(1);
    scene.loadInterstitial();
    GameConstants::hitCount = 2;
    scene.frame();
    const int shown = scene.at("ui", "text Canvas/Count \"2 / 2\"");
    ASSERT_GE(shown, 0);
    // Turns the position in the trace into the time of that line, to be compared with the time of
    // the completion below.
    const double shownAt = scene.trace.lines()[static_cast<std::size_t>(shown)].time;

    scene.run(5.1f);
    // Each search begins where the previous one matched, so the chain also checks the order:
    // unlock, save, ad, analytics event. The asserts afterwards test every position, so a missing
    // line fails the test even though later searches started from a negative one.
    const int unlocked = scene.at("prefs", "set unlockedLevels=2", shown);
    const int saved = scene.at("prefs", "save", unlocked);
    const int ad = scene.at("ad", "show Level_Complete", saved);
    const int event = scene.at("analytics", "LevelComplete_levelNumber_1", ad);
    ASSERT_GE(unlocked, 0);
    ASSERT_GE(saved, 0);
    ASSERT_GE(ad, 0);
    ASSERT_GE(event, 0);
    const double completedAt = scene.trace.lines()[static_cast<std::size_t>(unlocked)].time;
    // The tolerance is 0.025 s, a frame and a half at 60 frames per second, because a delay can
    // only fall due on a frame.
    EXPECT_NEAR(completedAt - shownAt, 5.0, 1.5 / 60.0);
    EXPECT_EQ(scene.engine.time().timeScale, 0.0f);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
}

TEST(EndToEnd, RemoveAdsSkipsTheOutcomeAds) {
    LevelScene scene(testName());
    scene.engine.service<engine::Prefs>()->setInt("removeAds", 1);
    scene.open(1);
    // With an ad ready to show, the absence of any request below is due to the removeAds setting
    // and not to having nothing loaded.
    scene.loadInterstitial();
    scene.gpm().LevelComplete();
    scene.gpm().GameOver();
    scene.gpm().pauseGame();
    EXPECT_EQ(scene.count("log", "ShowInterstitialButtonClicked"), 0);
    EXPECT_TRUE(scene.trace.has("analytics", "LevelComplete_levelNumber_1"));
    // The failure is logged for level 2, since the completion just before had raised activeLevel
    // from 1.
    EXPECT_TRUE(scene.trace.has("analytics", "LevelFail_levelNumber_2"));
}

// ---------------------------------------------------------------- outcome announcements

using game::LevelOutcome;
using Result = LevelOutcome::Result;

// The play function acts on a level that is already open, and heard lists the expected
// announcements in order, empty for none. An outcome written with two values keeps the default
// reason, so that default is checked too.
struct OutcomeCase {
    const char* name;
    int level;
    std::function<void(LevelScene&)> play;
    std::vector<LevelOutcome> heard;
};

class OutcomeAnnounced : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeAnnounced, OncePerLevelRun) {
    const OutcomeCase& c = GetParam();
    LevelScene scene(testName());
    scene.open(c.level);
    c.play(scene);
    // Must stop the test on a mismatch, because the loop indexes both lists with the same counter.
    ASSERT_EQ(scene.outcomes.size(), c.heard.size());
    for (std::size_t i = 0; i < c.heard.size(); ++i) {
        EXPECT_EQ(scene.outcomes[i].level, c.heard[i].level) << i;
        EXPECT_EQ(scene.outcomes[i].result, c.heard[i].result) << i;
        EXPECT_EQ(scene.outcomes[i].reason, c.heard[i].reason) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeAnnounced,
    ::testing::Values(OutcomeCase{"StillPlaying",
                                  1,
                                  [](LevelScene& s) {
                                      // One hit is short of level 1's target of 2, and 6 s would
                                      // be long enough for a completion to appear.
                                      GameConstants::hitCount = 1;
                                      s.run(6.0f);
                                  },
                                  {}},
                      OutcomeCase{"CountReachesTheTarget",
                                  1,
                                  [](LevelScene& s) {
                                      GameConstants::hitCount = 2;
                                      s.run(5.2f);
                                  },
                                  {{1, Result::Completed}}},
                      OutcomeCase{"CountAndObjectiveBothComplete",
                                  2,
                                  [](LevelScene& s) {
                                      // Starts the scheduled completion, then completes directly;
                                      // the two together are announced once.
                                      GameConstants::hitCount = 2;
                                      s.frame();
                                      s.gpm().LevelComplete();
                                      s.run(5.2f);
                                  },
                                  {{2, Result::Completed}}},
                      OutcomeCase{"CompletedWhileLeaving",
                                  4,
                                  [](LevelScene& s) {
                                      // An active loading panel is what marks the level as being
                                      // left. The completion panel is held back in that state, but
                                      // the outcome is still announced.
                                      s.obj("LoadingPanel").setActive(true);
                                      s.gpm().LevelComplete();
                                  },
                                  {{4, Result::Completed}}},
                      OutcomeCase{"FailRequest",
                                  1,
                                  [](LevelScene& s) {
                                      GameConstants::isLevelFail = true;
                                      s.run(1.0f);
                                  },
                                  {{1, Result::Failed}}},
                      OutcomeCase{"CountdownRunsOut",
                                  3,
                                  [](LevelScene& s) {
                                      // The 2 s countdown ends within the 3 s run. Here the
                                      // expected reason is TimeUp, while the other failures keep
                                      // the default.
                                      s.timer().startTimer(2.0f);
                                      s.run(3.0f);
                                  },
                                  {{3, Result::Failed, game::FailReason::TimeUp}}},
                      OutcomeCase{"TwoGameOverCalls",
                                  3,
                                  [](LevelScene& s) {
                                      // Each call repeats the failure sequence, analytics
                                      // included, yet listeners hear of only one failure.
                                      s.gpm().GameOver();
                                      s.gpm().GameOver();
                                  },
                                  {{3, Result::Failed}}},
                      OutcomeCase{"FailAfterTheWin",
                                  2,
                                  [](LevelScene& s) {
                                      // The win has already settled this run, so the later failure
                                      // is not announced, neither for level 2 nor for the level
                                      // that activeLevel has moved on to.
                                      s.gpm().LevelComplete();
                                      s.gpm().GameOver();
                                  },
                                  {{2, Result::Completed}}},
                      OutcomeCase{"NextLevelIsARunOfItsOwn",
                                  1,
                                  [](LevelScene& s) {
                                      s.gpm().LevelComplete();
                                      s.gpm().continueBtn();
                                      // Passes the 3 s delay of continueBtn(), so the next level
                                      // is loaded and a new run has begun.
                                      s.run(3.2f);
                                      // A failed assert here leaves only this lambda; the test
                                      // then goes on to compare the outcomes, which no longer
                                      // match.
                                      ASSERT_EQ(GameConstants::activeLevel, 2);
                                      // The manager is fetched again because the load has replaced
                                      // the scene along with the earlier one.
                                      s.gpm().GameOver();
                                  },
                                  {{1, Result::Completed}, {2, Result::Failed}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutcomeAnnounced, CountsWithAnalyticsOffAndUntraced) {
    LevelScene scene(testName());
    // Collection and the trace channel are both turned off before the level opens, so even its
    // start event goes unrecorded. The outcome must still arrive, since listeners do not depend on
    // analytics.
    scene.analytics->setCollectionEnabled(false);
    scene.engine.log().setChannelEnabled("analytics", false);
    scene.open(1);
    GameConstants::hitCount = 2;
    scene.run(5.2f);
    ASSERT_EQ(scene.outcomes.size(), 1u);
    EXPECT_EQ(scene.outcomes[0], (LevelOutcome{1, Result::Completed}));
    EXPECT_TRUE(scene.trace.texts("analytics").empty());
}

// A gameplay scene opened on its own: no first scene has made the ad manager.
TEST(NoAdManager, AnalyticsArriveAndTheAdRequestIsAWarning) {
    LevelScene scene(testName());
    // Has to be set before open(), which builds the scene from these options.
    scene.options.adManager = false;
    ::testing::internal::CaptureStderr();
    scene.open(3);
    GameConstants::hitCount = 3;
    scene.run(5.2f);
    // Ends the capture started before the level was opened. Empty output shows that the missing ad
    // manager is reported only through the warning in the trace, checked below.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Confirms that there really is no manager, without which the remaining checks would say
    // nothing about this situation.
    ASSERT_EQ(game::AdManager::instance, nullptr);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    // Comparing the whole list rules out extra, missing or reordered events, which looking for
    // each one separately would not.
    EXPECT_EQ(
        scene.trace.texts("analytics"),
        (std::vector<std::string>{"LevelStart_levelNumber_3", "LevelComplete_levelNumber_3"}));
    EXPECT_EQ(scene.analytics->eventCount(), 2u);
    EXPECT_EQ(scene.count("warn", "OlvoAdHandler: no AdManager yet, Level_Complete not requested"),
              1);
    ASSERT_EQ(scene.outcomes.size(), 1u);
    EXPECT_EQ(scene.outcomes[0], (LevelOutcome{3, Result::Completed}));
}

} // namespace
