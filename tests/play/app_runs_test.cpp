// Whole-app runs from the first scene, as `pondrage play` starts: the loading screen's hand-over,
// the bot's way through the menus, and a player's back key and exit from a script.

#include "play_fixture.h"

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
