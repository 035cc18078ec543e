// Whole-app runs from the first scene, as `pondrage play` starts: the loading screen's hand-over,
// the bot's way through the menus, and a player's back key and exit from a script.

#include "app/session.h"
#include "engine/prefs/prefs.h"
#include "play_fixture.h"
#include "tests/support/web_skip.h"

#include <algorithm>
#include <memory>

using namespace play_test;
using pondrage::PlayOptions;

namespace {

class AppRun : public PlayRun {};

TEST_F(AppRun, OfflineTheMenuComesThreeSecondsAfterTheLoadingScreensFirstFrame) {
    PlayOptions o = options();
    o.session.offline = true;
    o.idleSeconds = 4.0;
    const RunResult r = run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text, "scene load Loading");
    const auto menu = findLine(lines, "scene load MainMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(lines[*menu].frame, 1 + 180);
    EXPECT_EQ(r.out.find(" ad initialize"), std::string::npos);
}

TEST_F(AppRun, TheBotFindsItsWayThroughTheMenusIntoItsLevel) {
    PlayOptions o = options();
    o.bot = true;
    o.firstLevel = 3;
    o.lastLevel = 3;
    const RunResult r = run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> scenes;
    for (const auto& l : parseTrace(r.out))
        if (l.text.rfind("scene load ", 0) == 0) scenes.push_back(l.text.substr(11));
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"Loading", "MainMenu", "ModeSelection",
                                        "CharacterSelection", "LevelSelection", "GamePlay"}));
    // Only through buttons on screen: the privacy answer, unlock all (level 3 is locked on a
    // fresh install), then the way in.
    EXPECT_NE(r.out.find("prefs set privacy=1"), std::string::npos);
    EXPECT_NE(r.out.find("prefs set unlockedLevels=10"), std::string::npos);
    EXPECT_NE(summaryLine(r.out).find("completed 3; failed none"), std::string::npos)
        << summaryLine(r.out);
}

TEST_F(AppRun, ABackKeyAndTheExitPanelEndTheApp) {
    PlayOptions o = options();
    o.session.offline = true;
    o.script = writeFile("exit.script", "wait 4\n"
                                        "press Canvas/PrivacyPanel/Accept\n"
                                        "back\n"
                                        "wait 0.1\n"
                                        "press Canvas/ExitPanel/Yes\n"
                                        "wait 5\n");
    const RunResult r = run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = parseTrace(r.out);
    const auto quit = findLine(lines, "app quit");
    ASSERT_TRUE(quit);
    EXPECT_TRUE(findLine(lines, "analytics GameExitted_MainMenu_1", *quit));
    // The run ended with the app, not after the script's last wait.
    EXPECT_LT(lines[*quit].time, 5.0);
}

} // namespace

TEST_F(AppRun, ASecondGameOnTheSamePreferencesIsRefusedAndTheFirstKeepsItsProgress) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFileLocks);
    // The first game is running and has just stored a purchase.
    pondrage::SessionOptions first;
    first.prefsFile = path("run_prefs.json");
    first.analyticsFile = path("first_analytics.jsonl");
    auto a = std::make_unique<pondrage::Session>(first);
    std::string error;
    ASSERT_TRUE(a->init(error)) << error;
    a->engine().service<engine::Prefs>()->setFloat("currency", 4300.0f);
    a->engine().service<engine::Prefs>()->setInt("characterBought2", 1);
    ASSERT_TRUE(a->engine().service<engine::Prefs>()->save());
    const std::string stored = readFile(path("run_prefs.json"));

    PlayOptions o = options();
    o.idleSeconds = 1.0;
    const RunResult second = run(o);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
    EXPECT_NE(second.err.find("another game (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find(path("run_prefs.json").string()), std::string::npos) << second.err;
    EXPECT_EQ(readFile(path("run_prefs.json")), stored) << "nothing was saved over it";

    // Once the first game has ended, the next one plays on what it stored.
    a.reset();
    const RunResult third = run(o);
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_NE(readFile(path("run_prefs.json")).find("\"characterBought2\": 1"), std::string::npos);
}
