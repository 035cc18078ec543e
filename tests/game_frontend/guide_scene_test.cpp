// The markers, the progress widget and the results as the gameplay scene wires them: the real
// level content, the real panels.
#include "engine/prefs/prefs.h"
#include "engine/ui/widgets.h"
#include "game/state/game_constants.h"
#include "hud_fixture.h"

#include <gmock/gmock.h>

namespace {

// Runs the real gameplay scene headless at a chosen level and reads the guide's markers, progress
// text and results panel from it. Each test lets a second pass, closes the opening boxes and then
// looks at the scene by object path. A missing label comes back as a text naming its path, so a
// failed comparison says what was not found.
std::string labelAt(ui_test::HudScene& hud, const std::string& path) {
    const engine::Object* o = hud.engine().findObject(path);
    const auto* l = o ? o->getComponent<engine::Label>() : nullptr;
    return l ? l->text() : "<no label at " + path + ">";
}

// Ten rounds, because closing one box can bring up another. Only boxes on show are clicked, since
// click() fails the test on a hidden one. There is no early exit, so this takes 5 seconds of game
// time.
void closeOpeningBoxes(ui_test::HudScene& hud) {
    for (int i = 0; i < 10; ++i) {
        for (const char* dialog : {"Canvas/ObjectiveBox/Close", "Canvas/Tutorial/Ok"})
            if (const auto* o = hud.engine().findObject(dialog); o && o->activeInHierarchy())
                hud.click(dialog);
        hud.seconds(0.5f);
    }
}

TEST(GuideInTheGameplayScene, LevelOneMarksItsTwoBarrelsAndCountsThem) {
    ui_test::HudScene hud(1);
    hud.seconds(1.0f);
    closeOpeningBoxes(hud);
    const auto* marks =
        hud.engine().findObject("Canvas/Controls/Markers")->getComponent<engine::WorldMarkers>();
    ASSERT_NE(marks, nullptr);
    EXPECT_EQ(marks->marks().size(), 2u) << "two barrels; the crates are props";
    EXPECT_EQ(labelAt(hud, "Canvas/Controls/Progress/Text"), "Barrels destroyed 0 / 2");
}

TEST(GuideInTheGameplayScene, FreeModeStartsWithTheFire) {
    ui_test::HudScene hud(7);
    hud.seconds(1.0f);
    closeOpeningBoxes(hud);
    const auto* marks =
        hud.engine().findObject("Canvas/Controls/Markers")->getComponent<engine::WorldMarkers>();
    // Stops the test here if the count is wrong, before the first mark is read.
    ASSERT_EQ(marks->marks().size(), 1u);
    EXPECT_NEAR(marks->marks()[0].position.z, 55.5f, 0.01f) << "over the shop's fire";
    EXPECT_EQ(labelAt(hud, "Canvas/Controls/Progress/Text"), "Fire strength 100%");
}

TEST(GuideInTheGameplayScene, TheCompletePanelShowsThisRunsResults) {
    ui_test::HudScene hud(2);
    hud.seconds(1.0f);
    closeOpeningBoxes(hud);
    // Set directly, with no car rammed, which is why the panel still says 0 / 2 destroyed.
    game::GameConstants::hitCount = 2;
    hud.seconds(5.5f);
    ASSERT_TRUE(hud.engine().findObject("Canvas/LevelCompletePanel")->activeSelf());
    EXPECT_EQ(labelAt(hud, "Canvas/LevelCompletePanel/Level"), "Level 2");
    // 1 second, 5 for the boxes and 5.5 of waiting make 11.5, inside the accepted 10 to 13.
    EXPECT_THAT(labelAt(hud, "Canvas/LevelCompletePanel/Results/Time"),
                ::testing::MatchesRegex("Time 0:1[0-3]"));
    EXPECT_EQ(labelAt(hud, "Canvas/LevelCompletePanel/Results/Targets"), "Cars destroyed 0 / 2");
    EXPECT_EQ(hud.engine().service<engine::Prefs>()->getInt("levelStars2", 0), 3);
}

} // namespace
