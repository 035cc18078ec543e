/*
 * Loads the gameplay scene through LevelScene and checks which objects the loader switches on,
 * where the goose is put, and which level and mode win under test mode. Where a test calls open,
 * that sets the active level, loads the scene and ticks two frames; the short-list test loads by
 * hand so that it can cut the list before the first tick. The last test builds no scene and
 * compares type information alone. The active level and mode are static state, which each
 * LevelScene resets as it is constructed.
 */
#include "level_scene.h"

#include <gtest/gtest.h>

using game::GameConstants;
using level_test::LevelScene;

namespace {

std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// Instantiated suites run under a prefix, here Levels/LoadLevel, so the plain tests below can
// share the name LoadLevel.
class LoadLevel : public ::testing::TestWithParam<int> {};

TEST_P(LoadLevel, OpensOnlyItsContentAndPlacesTheGoose) {
    const int level = GetParam();
    LevelScene scene(testName());
    scene.open(level);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(scene.active("Levels/Level" + std::to_string(i)), i == level) << "root " << i;
    EXPECT_TRUE(scene.active("Goat"));
    EXPECT_TRUE(scene.active("MainCamera"));
    EXPECT_TRUE(scene.active("GoatControls"));
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_FALSE(scene.active("Canvas"));
    EXPECT_EQ(scene.active("TimerShow"), level != 7);

    const engine::Object& start = scene.obj("StartingPoints/Start" + std::to_string(level));
    const engine::Object& goat = scene.obj("Goat");
    // Level 3, for example, starts at (30, 0, 2), turned 45 degrees about Y.
    EXPECT_NEAR(glm::distance(goat.position(), start.position()), 0.0f, 1e-5f);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(goat.rotation(), start.rotation())), 1.0f, 1e-5f);
}

// Range leaves out its end, so this gives levels 1 to 7.
INSTANTIATE_TEST_SUITE_P(Levels, LoadLevel, ::testing::Range(1, 8),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(LoadLevel, OtherLevelLeavesTheSceneAsAuthored) {
    // 0 and 8 are the nearest values on either side of the valid 1 to 7.
    for (int level : {0, 8, 12}) {
        LevelScene scene(testName() + std::to_string(level));
        scene.open(level);
        for (int i = 1; i <= 7; ++i)
            EXPECT_FALSE(scene.active("Levels/Level" + std::to_string(i)));
        EXPECT_FALSE(scene.active("Goat"));
        EXPECT_FALSE(scene.active("MainCamera"));
        EXPECT_FALSE(scene.active("GoatControls"));
        EXPECT_FALSE(scene.active("ObjectiveBox"));
        EXPECT_FALSE(scene.active("TimerShow"));
        EXPECT_TRUE(scene.active("Canvas"));
    }
}

TEST(LoadLevel, TestModeForcesLevelAndModeBeforeAnyoneReadsThem) {
    LevelScene scene(testName());
    scene.options.forcedLevel = 4;
    scene.options.forcedMode = 2;
    // The builder copies the options into the LevelManager during this load, so they must be set
    // before it.
    scene.open(1);
    EXPECT_EQ(GameConstants::activeLevel, 4);
    EXPECT_EQ(GameConstants::activeMode, 2);
    EXPECT_TRUE(scene.active("Levels/Level4"));
    EXPECT_FALSE(scene.active("Levels/Level1"));
    EXPECT_EQ(scene.count("analytics", "LevelStart_levelNumber_4"), 1);
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Attack 3 Wooden Barrels to calm him down !");
}

TEST(LoadLevel, TooFewEntriesIsReportedNotRead) {
    LevelScene scene(testName());
    GameConstants::activeLevel = 5;
    scene.engine.loadSceneNow("GamePlay");
    auto* lm = scene.obj("LevelManager").getComponent<game::LevelManager>();
    // Level 5 needs index 4, but three entries end at index 2.
    lm->levels.resize(3);
    scene.frame();
    EXPECT_FALSE(scene.active("Goat"));
    bool reported = false;
    for (const std::string& line : scene.trace.texts("error"))
        reported |= line.find("level 5") != std::string::npos &&
                    line.find("LevelManager") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(LoadLevel, StartFadeGoesThroughTheController) {
    LevelScene scene(testName());
    scene.open(1);
    // Taken after opening, so calls already queued by the load are not counted as the fade's.
    const std::size_t pending = scene.engine.pendingCallCount();
    scene.obj("LevelManager").getComponent<game::LevelManager>()->startFade();
    EXPECT_EQ(scene.engine.pendingCallCount(), pending + 1) << "fadeOut after 2 s";
}

TEST(SceneFields, ControllerAndTheComponentsHoldingItReferToEachOtherByType) {
    // The controller holds its loader and objective box, and they hold it: each field still
    // names its component type, so the scene loader checks every one of them.
    const engine::TypeInfo& gpm = game::GamePlayManager::staticType();
    const engine::FieldInfo* dialog = gpm.findField("dialogScript");
    const engine::FieldInfo* lm = gpm.findField("lm");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(lm, nullptr);
    EXPECT_TRUE(dialog->required);
    EXPECT_EQ(dialog->refType, &game::DialogScript::staticType());
    EXPECT_EQ(lm->refType, &game::LevelManager::staticType());
    EXPECT_EQ(game::DialogScript::staticType().findField("gpm")->refType, &gpm);
    EXPECT_EQ(game::LevelManager::staticType().findField("gpm")->refType, &gpm);
}

} // namespace
