/*
 * Opens level scenes and checks which of the objective box, the canvas and the tutorial is active
 * after each step. A test opens a level, then calls the dialog directly or lets frames pass, and
 * reads back active states and the label text. Showing a text hides the canvas, and closing the
 * box brings it back. The pop-up closes itself after a delay in game time, so that delay stands
 * still while the game is paused.
 */
#include "level_scene.h"

#include <gtest/gtest.h>

using game::GameConstants;
using level_test::LevelScene;

namespace {

// May be called only while a test is running, since current_test_info() returns null otherwise.
// For a parameterised test the name includes the case, as in
// "OpeningTheLevelShowsItsObjective/Level1".
std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

struct TextCase {
    int level;
    const char* text;
};

class ObjectiveText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ObjectiveText, OpeningTheLevelShowsItsObjective) {
    const TextCase c = GetParam();
    LevelScene scene(testName());
    scene.open(c.level);
    scene.frame();
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), c.text);
}

// The texts are compared exactly, so their uneven spacing and capitals are part of what is
// expected. The cases are named by level alone, so a second case for the same level would give a
// duplicate name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(
    Levels, ObjectiveText,
    ::testing::Values(
        TextCase{1, "Attack 2 Wooden Barrels to calm him down !"},
        TextCase{2, "Attack into 2 Cars and each car explode on 3 hits !"},
        TextCase{3, "Destroy 3 Yellow Containers each container explode on 3 hits !"},
        TextCase{4, "Attack 3 Wooden Barrels to calm him down !"},
        TextCase{5, "Attack into 4 Cars and each Car explode on 3 hits, Then hit 2 Wooden "
                    "Barrels !"},
        TextCase{6, "Attack into 4 Cars and each car explode on 3 hits ,then destroy 4 Yellow "
                    "containers each container explode on 3 hits and at the end hit 2 Wooden "
                    "Barrels!"},
        TextCase{7, "Wreck everything you see !"}),
    [](const auto& info) { return "Level" + std::to_string(info.param.level); });

TEST(ObjectiveText, OtherLevelKeepsAuthoredText) {
    LevelScene scene(testName());
    scene.open(8);
    // The loader opens nothing on level 8; opened by hand, the box keeps its text.
    scene.obj("ObjectiveBox").setActive(true);
    // Lets several frames pass, so that an update overwriting the text would be noticed.
    scene.run(0.1f);
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "authored");
}

TEST(Tutorial, ShownOnTheFirstCloseOnLevelOneOnly) {
    LevelScene scene(testName());
    scene.open(1);
    auto& box = scene.dialog();
    box.hideObjBox();
    EXPECT_FALSE(scene.active("ObjectiveBox"));
    EXPECT_TRUE(scene.active("Canvas"));
    EXPECT_TRUE(scene.active("Tutorial"));
    // Hides the tutorial by hand, so that the second close below starts without it and would
    // reveal it being opened again.
    scene.gpm().endTutorial();
    EXPECT_FALSE(scene.active("Tutorial"));

    box.showObjBox("Now extinguish the city shop");
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Now extinguish the city shop");
    box.hideObjBox();
    EXPECT_FALSE(scene.active("Tutorial"));
    EXPECT_TRUE(scene.active("Canvas"));
}

TEST(Tutorial, ShownAgainAfterReloadingLevelOne) {
    LevelScene scene(testName());
    scene.open(1);
    scene.dialog().hideObjBox();
    // Opening the level again both hides the tutorial and makes the next close count as a first
    // one.
    scene.open(1);
    EXPECT_FALSE(scene.active("Tutorial"));
    scene.dialog().hideObjBox();
    EXPECT_TRUE(scene.active("Tutorial"));
}

TEST(Tutorial, NeverOnLevelTwo) {
    LevelScene scene(testName());
    scene.open(2);
    scene.dialog().hideObjBox();
    EXPECT_FALSE(scene.active("Tutorial"));
    EXPECT_TRUE(scene.active("Canvas"));
}

TEST(ShowObjBox, ReplacesTextWhileShown) {
    LevelScene scene(testName());
    scene.open(5);
    scene.dialog().showObjBox("first");
    scene.dialog().showObjBox("second");
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "second");
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_TRUE(scene.active("ObjectiveBox"));
}

TEST(ScaleUp, GoneByItselfAfterFourPointSevenSeconds) {
    LevelScene scene(testName());
    scene.open(2);
    auto& box = scene.dialog();
    // Closes the level's own objective first, so the box seen afterwards comes from scaleUp()
    // alone.
    box.hideObjBox();
    auto* animator = scene.obj("ObjectiveBox").getComponent<engine::Animator>();
    box.scaleUp("Well done !");
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Well done !");
    EXPECT_FALSE(animator->getBool("complete"));
    // The runs add up to 3.45, 3.55, 4.65 and 4.75 s, which brackets the start of the shrinking at
    // 3.5 s and the disappearance at 4.7 s.
    scene.run(3.45f);
    EXPECT_FALSE(animator->getBool("complete"));
    scene.run(0.1f);
    EXPECT_TRUE(animator->getBool("complete")) << "scaling down from 3.5 s";
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    scene.run(1.1f);
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    scene.run(0.1f);
    EXPECT_FALSE(scene.active("ObjectiveBox"));
    EXPECT_TRUE(scene.active("Canvas"));
    EXPECT_FALSE(scene.active("Tutorial")) << "the pop-up never opens the tutorial";
}

TEST(ScaleUp, StaysWhileFrozen) {
    LevelScene scene(testName());
    scene.open(2);
    scene.dialog().scaleUp("Hold on");
    scene.gpm().pauseGame();
    // Ten seconds is well past the 4.7 s life of the pop-up. None of it counts while frozen, so
    // the full 4.8 s is still needed after resuming.
    scene.run(10.0f);
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    scene.gpm().resumeGame();
    scene.run(4.8f);
    EXPECT_FALSE(scene.active("ObjectiveBox"));
}

} // namespace
