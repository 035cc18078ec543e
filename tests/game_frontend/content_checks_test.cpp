// The game's own content checks: each case spoils one thing in a copy of the real content and
// expects the validator (and so the game's start) to name it.

#include "app/validate.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using Json = nlohmann::json;

// Checks the content validator by breaking the content on purpose. Each row of the table names a
// file, a change to its JSON and the message it should cause; the parameterised test copies the
// content to a temp folder, applies the change, writes the file back and runs the validator on the
// copy. Two plain tests cover what must pass: the content as it is, and a water spray without its
// sound.
struct Spoil {
    const char* name;
    const char* file; ///< under the content folder
    std::function<void(Json&)> change;
    const char* expected; ///< the end of a line of the validator's output
};

// Depth first, a parent before its children, and the first match wins. The pointer leads into the
// document itself, so edits made through it reach the file that is written back.
Json* findObject(Json& objects, const std::string& name) {
    for (Json& o : objects) {
        if (o["name"] == name) return &o;
        if (o.contains("children"))
            if (Json* found = findObject(o["children"], name)) return found;
    }
    return nullptr;
}

// Returns a reference into the document, so erasing from it changes the copy. A missing object
// throws, which fails the test at once instead of leaving the content unspoiled.
Json& components(Json& doc, const std::string& object) {
    Json* o = findObject(doc["objects"], object);
    if (!o) throw std::runtime_error("no object " + object);
    return (*o)["components"];
}

const std::vector<Spoil>& spoils() {
    // The expected texts lean on the real content. A scene pushed to the end is reported at
    // /scenes/7, so the table holds seven; erasing index 2 must remove ModeSelection; taking one
    // of three buttons gives "has 2, needs 3". Changing the content can mean changing these rows.
    static const std::vector<Spoil> table = {
        {"TableNamesAMissingScene", "scenes.json",
         [](Json& t) { t["scenes"].push_back("Credits"); },
         "scenes.json: /scenes/7: scene \"Credits\" has no file scenes/Credits.json"},
        {"TableLeavesOutALoadedScene", "scenes.json",
         [](Json& t) { t["scenes"].erase(t["scenes"].begin() + 2); },
         "scenes.json: /scenes: the game loads \"ModeSelection\", but the table does not list it"},
        {"ScreenWithoutItsComponent", "scenes/LevelSelection.json",
         // A scene the loader accepts (the later checks look only at those) with no screen.
         [](Json& d) { d = Json::parse(R"({"objects": [{"name": "Backdrop"}]})"); },
         "LevelSelection.json: /objects: the LevelSelection screen needs a LevelSelection "
         "component, and there is none"},
        {"FirstSceneWithoutLoading", "scenes/Loading.json",
         [](Json& d) { components(d, "Loading").erase("Loading"); },
         "Loading.json: /objects: the first scene needs exactly one Loading (has 0)"},
        {"FewerButtonsThanIcons", "scenes/MainMenu.json",
         [](Json& d) { components(d, "Promotion")["Marketing"]["buttons"].erase(2); },
         "/components/Marketing/buttons: one button for every icon (has 2, needs 3)"},
        {"FewerThanThreeLinks", "scenes/MainMenu.json",
         [](Json& d) { components(d, "Promotion")["Marketing"]["links"].erase(0); },
         "/components/Marketing/links: a package identifier for each of the three promotion "
         "values (has 2, needs 3)"},
        {"SpraySoundThatIsNoSound", "scenes/GamePlay.json",
         [](Json& d) {
             // The reference still finds a component on the nozzle, but one of the wrong type, so
             // this tests the type check and not a missing target.
             components(d, "Nozzle")["WaterSpray"]["sound"] = "Goose/Nozzle#ParticleSystem";
         },
         "/components/WaterSpray/sound: \"Goose/Nozzle#ParticleSystem\" is a ParticleSystem, not a "
         "AudioSource"},
    };
    return table;
}

class ContentCheck : public ::testing::TestWithParam<Spoil> {};

TEST_P(ContentCheck, NamesTheProblem) {
    test_support::TempDir dir("pondrage-content");
    const auto content = dir.path() / "content";
    // Every case works on its own full copy, so spoils never add up and the source content stays
    // untouched.
    std::filesystem::copy(PONDRAGE_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    const auto file = content / GetParam().file;
    Json doc;
    {
        // The inner block closes the reader before the same file is opened for writing.
        std::ifstream in(file);
        doc = Json::parse(in);
    }
    GetParam().change(doc);
    // The unnamed stream is flushed and closed at the end of this statement, before the validator
    // reads the file.
    std::ofstream(file) << doc.dump(2);

    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.string(), out), 1);
    // The added newline pins the expected text to the end of a line, so a message that goes on
    // further does not match.
    EXPECT_NE(out.str().find(std::string(GetParam().expected) + "\n"), std::string::npos)
        << out.str();
    // Every line names the file first.
    const std::string name = std::filesystem::path(GetParam().file).filename().string();
    // rfind from position 0 can match only at the very start, so this asks whether the output
    // begins with, say, "MainMenu.json: ".
    EXPECT_EQ(out.str().rfind(name + ": ", 0), 0u) << out.str();
}

INSTANTIATE_TEST_SUITE_P(Spoiled, ContentCheck, ::testing::ValuesIn(spoils()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContentCheck, TheGamesOwnContentPasses) {
    std::ostringstream out;
    // The baseline for the spoiled cases: with nothing changed the result is 0, so their 1 comes
    // from the change.
    EXPECT_EQ(pondrage::runValidate(PONDRAGE_CONTENT_DIR, out), 0) << out.str();
}

TEST(ContentCheck, TheWaterSprayMayGoWithoutItsSound) {
    test_support::TempDir dir("pondrage-content");
    const auto content = dir.path() / "content";
    std::filesystem::copy(PONDRAGE_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    const auto file = content / "scenes/GamePlay.json";
    Json doc;
    {
        std::ifstream in(file);
        doc = Json::parse(in);
    }
    Json& nozzle = components(doc, "Nozzle");
    // Without a sound to begin with, the erase below would do nothing and the test would prove
    // nothing.
    ASSERT_TRUE(nozzle["WaterSpray"].contains("sound")) << "the shipped spray has its hiss";
    nozzle["WaterSpray"].erase("sound");
    // The audio component goes too, so the nozzle has no sound at all rather than an unused one.
    nozzle.erase("AudioSource");
    std::ofstream(file) << doc.dump(2);
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.string(), out), 0) << out.str();
}

} // namespace
