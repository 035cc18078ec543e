// The table of scenes and registering its scenes with the engine.

#include "engine/audio/audio.h"
#include "engine/content/scene_list.h"
#include "engine/core/engine.h"
#include "engine/register.h"
#include "engine/ui/widgets.h"
#include "tests/support/temp_content.h"
#include "tests/support/test_engine.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

// Only read by these tests; a test that has to change or delete files writes its own set into a
// TempContent directory.
const std::filesystem::path kContent = std::filesystem::path(PONDRAGE_TEST_DATA) / "content";

using test_support::TempContent;

TEST(SceneTable, RejectsNamesThatAreNotPlainFileNames) {
    TempContent content("names");
    // Inside the raw string, a\\b is a JSON escape for a name with a single backslash. Only index
    // 3 is acceptable, so the errors below name entries 0, 1, 2 and 4.
    content.write("scenes.json", R"({"scenes": ["", ".hidden", "a\\b", "ok", 3]})");
    std::vector<std::string> names, errors;
    // One bad entry makes the result false but does not end the reading: the good name is still
    // handed out, and each bad one adds its own error, in list order.
    EXPECT_FALSE(engine::content::readSceneList(content.dir(), names, errors));
    EXPECT_THAT(names, ElementsAre("ok"));
    EXPECT_THAT(errors,
                ElementsAre("scenes.json: /scenes/0: a scene name may not be empty",
                            "scenes.json: /scenes/1: a scene name may not start with '.'",
                            "scenes.json: /scenes/2: a scene name may not contain '/' or '\\'",
                            "scenes.json: /scenes/4: expected a scene name, got integer"));
}

class RegisterScenes : public ::testing::Test {
protected:
    // Component types must be known before scenes are registered, since the scene files refer to
    // them by name, such as Label. Both members already exist when this body runs, and the engine
    // is destroyed before the content directory it loads from.
    RegisterScenes() : content("register") { engine::registerEngineTypes(engine.types()); }
    TempContent content;
    test_support::TestEngine engine;
};

TEST_F(RegisterScenes, RegistersEveryListedSceneInBuildOrderAndLoadsTheFirst) {
    std::vector<std::string> errors;
    ASSERT_TRUE(engine::content::registerScenes(engine, kContent / "good", errors))
        << ::testing::PrintToString(errors);
    EXPECT_THAT(engine.scenes().names(), ElementsAre("Loading", "Menu"));
    // The front of the registered names is the scene to start with, so the order in scenes.json
    // decides it.
    ASSERT_TRUE(engine.loadSceneNow(engine.scenes().names().front()));
    EXPECT_EQ(engine.findObject("Canvas/Title")->getComponent<engine::Label>()->text(),
              "Loading...");
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
    auto* button = engine.findObject("Canvas/Play")->getComponent<engine::Button>();
    ASSERT_EQ(button->bindings().size(), 1u);
    // Comparing pointers shows that the binding in the file was resolved to the live component in
    // the loaded scene.
    EXPECT_EQ(button->bindings()[0].target.get(),
              engine.findObject("Click")->getComponent<engine::AudioSource>());
}

TEST_F(RegisterScenes, ReportsBrokenContentAtStartUp) {
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::content::registerScenes(engine, kContent / "broken", errors));
    EXPECT_THAT(errors, Contains("scenes.json: /scenes/1: scene \"Credits\" has no file "
                                 "scenes/Credits.json"));
    // The exact count shows that checking goes on past the first problem. Adding or mending a
    // fault in the broken content means changing this number.
    EXPECT_EQ(errors.size(), 5u);
}

TEST_F(RegisterScenes, ASceneBrokenAfterStartUpKeepsTheCurrentSceneWhenLoaded) {
    content.write("scenes.json", R"({"scenes": ["First", "Second"]})");
    content.write("scenes/First.json", R"({"objects": [{"name": "Here"}]})");
    content.write("scenes/Second.json", R"({"objects": [{"name": "There"}]})");
    std::vector<std::string> errors;
    ASSERT_TRUE(engine::content::registerScenes(engine, content.dir(), errors))
        << ::testing::PrintToString(errors);
    ASSERT_TRUE(engine.loadSceneNow("First"));

    // Still well-formed JSON, so the load fails on the unknown field and not on parsing.
    // Registration saw the earlier, good text, which leaves the error to be found at load time.
    content.write("scenes/Second.json",
                  R"({"objects": [{"name": "There", "components": {"Label": {"txt": "x"}}}]})");
    engine::MemorySink log(engine.log());
    EXPECT_FALSE(engine.loadScene("Second"));
    // The tick gives a scene change that was wrongly left waiting the chance to happen before the
    // current scene is checked.
    engine.tick(0.02f);
    EXPECT_EQ(engine.activeSceneName(), "First");
    EXPECT_NE(engine.findObject("Here"), nullptr);
    EXPECT_TRUE(log.has("error", "Second.json: /objects/0/components/Label/txt: unknown field "
                                 "\"txt\" of Label"));
    EXPECT_TRUE(log.has("error", "scene \"Second\" has errors and was not loaded"));

    content.write("scenes/Second.json", R"({"objects": [{"name": "There"}]})");
    // The mended file loads without registering again, so a failed load does not spoil the scene's
    // entry.
    EXPECT_TRUE(engine.loadSceneNow("Second"));
    EXPECT_NE(engine.findObject("There"), nullptr);
}

TEST_F(RegisterScenes, EveryLoadBuildsTheFileAsItIsThen) {
    content.write("scenes.json", R"({"scenes": ["First", "Second"]})");
    content.write("scenes/First.json", R"({"objects": [{"name": "Here"}]})");
    content.write("scenes/Second.json", R"({"objects": [{"name": "There", "tag": "a"}]})");
    std::vector<std::string> errors;
    ASSERT_TRUE(engine::content::registerScenes(engine, content.dir(), errors))
        << ::testing::PrintToString(errors);
    // Loaded again and again unchanged, the scene comes out whole and fresh each time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(engine.loadSceneNow("Second"));
        const engine::Object* there = engine.findObject("There");
        ASSERT_NE(there, nullptr);
        EXPECT_EQ(there->tag(), "a");
        // Going to the other scene removes the object, so the next pass has to build it anew. The
        // pointer taken above must not be used past this load.
        ASSERT_TRUE(engine.loadSceneNow("First"));
        EXPECT_EQ(engine.findObject("There"), nullptr);
    }
    // Changed between loads to text of the same length: the change is what loads.
    content.write("scenes/Second.json", R"({"objects": [{"name": "There", "tag": "b"}]})");
    // Only one letter differs, from "a" to "b", so a comparison by file size would miss the
    // change.
    ASSERT_TRUE(engine.loadSceneNow("Second"));
    ASSERT_NE(engine.findObject("There"), nullptr);
    EXPECT_EQ(engine.findObject("There")->tag(), "b");
    // Gone between loads: reported, and the scene in play stays.
    std::filesystem::remove(content.dir() / "scenes" / "First.json");
    // The name is still registered; only its file is gone. Second is the scene in play here, hence
    // the check for its object.
    EXPECT_FALSE(engine.loadSceneNow("First"));
    EXPECT_NE(engine.findObject("There"), nullptr);
}

} // namespace
