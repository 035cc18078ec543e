// One panel at a time in the gameplay scene: the rate-us prompt over the complete screen, the
// free-mode notice beside it, and the pause key after a failed level.
#include "engine/input/bindings.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/modal.h"
#include "game/state/game_constants.h"
#include "hud_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

using GC = game::GameConstants;

namespace {

bool laidOut(ui_test::HudScene& hud, const std::string& path) {
    for (const engine::UiNode& n : hud.nodes())
        if (n.object->path() == path) return true;
    return false;
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.min.x < b.max().x && b.min.x < a.max().x && a.min.y < b.max().y && b.min.y < a.max().y;
}

/// The level completes: the count reaches the target and 5 s pass.
void complete(ui_test::HudScene& hud, int level) {
    hud.feed().press("Canvas/ObjectiveBox/Close");
    hud.frames(1);
    GC::hitCount = level <= 2 ? 2 : 3;
    hud.seconds(5.5f);
    ASSERT_TRUE(hud.engine().findObject("Canvas/LevelCompletePanel")->activeInHierarchy());
}

} // namespace

TEST(OnePanel, RateUsOverTheCompleteScreenLetsNothingOfItShowOrBePressed) {
    ui_test::HudScene hud(1);
    GC::rateUsCount = 1; // the second completion of the run asks
    hud.frames(2);
    complete(hud, 1);
    ASSERT_TRUE(hud.engine().findObject("Canvas/RateUsPanel")->activeInHierarchy());
    for (const char* beneath :
         {"Canvas/LevelCompletePanel/Title", "Canvas/LevelCompletePanel/MainMenu",
          "Canvas/LevelCompletePanel/Next", "Canvas/Controls/Pause"}) {
        EXPECT_FALSE(laidOut(hud, beneath)) << beneath << " shows through";
        EXPECT_FALSE(engine::canPress(hud.engine(), beneath)) << beneath;
    }
    EXPECT_TRUE(engine::canPress(hud.engine(), "Canvas/RateUsPanel/Later"));
    // LATER closes the prompt; the complete screen is whole again and its buttons work.
    hud.click("Canvas/RateUsPanel/Later");
    hud.frames(1);
    EXPECT_TRUE(laidOut(hud, "Canvas/LevelCompletePanel/Title"));
    EXPECT_TRUE(engine::canPress(hud.engine(), "Canvas/LevelCompletePanel/MainMenu"));
}

TEST(OnePanel, TheFreeModeNoticeSitsClearOfTheCompleteScreen) {
    ui_test::HudScene hud(3);
    GC::rateUsCount = 0;
    hud.engine().service<engine::Prefs>()->setInt("freeModeStatus", 0);
    hud.frames(2);
    complete(hud, 3);
    ASSERT_TRUE(laidOut(hud, "Canvas/UnlockPanel2"));
    const engine::Rect notice = hud.rectOf("Canvas/UnlockPanel2");
    for (const char* part :
         {"Canvas/LevelCompletePanel/Title", "Canvas/LevelCompletePanel/Next",
          "Canvas/LevelCompletePanel/Restart", "Canvas/LevelCompletePanel/MainMenu"})
        EXPECT_FALSE(overlap(notice, hud.rectOf(part))) << part;
}

TEST(OnePanel, ThePauseKeyDoesNothingOnceTheLevelHasFailed) {
    ui_test::HudScene hud(1);
    hud.frames(2);
    hud.feed().press("Canvas/ObjectiveBox/Close");
    hud.frames(1);
    GC::isLevelFail = true;
    hud.frames(2);
    ASSERT_TRUE(laidOut(hud, "Canvas/LevelFailPanel"));
    // The game's own key bindings, asking what the window asks before a key presses.
    engine::BindingTable table;
    std::vector<std::string> problems;
    table.readFile(std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt", problems);
    ASSERT_TRUE(problems.empty());
    engine::InputMapper keys(table, hud.feed());
    keys.setPressable(
        [&](const std::string& path) { return engine::canPress(hud.engine(), path); });
    keys.button("key P", true);
    keys.button("key P", false);
    hud.frames(2);
    EXPECT_FALSE(hud.engine().findObject("Canvas/PausePanel")->activeInHierarchy());
    EXPECT_TRUE(laidOut(hud, "Canvas/LevelFailPanel/Restart"));
}

TEST(OnePanel, AProgressRingUpWhenTheLevelEndsDoesNotShowOverTheCompleteScreen) {
    ui_test::HudScene hud(1);
    GC::rateUsCount = 0;
    hud.frames(2);
    // A zone being filled when the level completes (free mode ends on its garbage run).
    hud.engine().findObject("Canvas/RadialProgressBar")->setActive(true);
    complete(hud, 1);
    ASSERT_TRUE(laidOut(hud, "Canvas/LevelCompletePanel/Title"));
    const engine::Object& panel = *hud.engine().findObject("Canvas/LevelCompletePanel");
    for (const engine::UiNode& n : hud.nodes())
        EXPECT_TRUE(n.object->isDescendantOf(panel) || n.object == &panel)
            << n.object->path() << " shows over the complete screen";
}
