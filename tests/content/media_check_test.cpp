// Sounds and fonts named in scene files: a missing one is an error naming the file, the JSON
// pointer and what there is instead.
#include "engine/content/media_check.h"

#include <gtest/gtest.h>

namespace {

// Parses the text and returns what checkSceneMedia adds for it. Yard.json is just the name put
// before each message; no such file is read. The parse is checked with EXPECT because ASSERT can't
// be used in a function that returns a value.
std::vector<std::string> check(const std::string& scene) {
    engine::content::JsonDoc doc;
    std::string problem;
    EXPECT_TRUE(engine::content::parseJson(scene, doc, problem)) << problem;
    std::vector<std::string> errors;
    engine::checkSceneMedia(doc.root, "Yard.json", errors);
    return errors;
}

} // namespace

// An empty clip and an absent one both pass, so only a clip that names something is looked up. A
// component may be one object or a list of them.
TEST(MediaCheck, KnownSoundsAndFontsPass) {
    EXPECT_EQ(check(R"({"objects": [{"name": "Barrel", "components": {
        "AudioSource": [{"clip": "explosion"}, {"clip": ""}, {}],
        "Label": {"text": "2 / 2", "font": "DejaVuSans", "alignment": "left"},
        "Image": {"sprite": "lock", "fillMethod": "radial"}}}]})"),
              std::vector<std::string>{});
}

// Errors are expected in the order of the file. The valid click sounds add none but still count in
// the pointer, so kaboom is at AudioSource/1.
TEST(MediaCheck, AMissingSoundOrFontIsNamedWithWhereItIs) {
    const auto errors = check(R"({"objects": [
        {"name": "Menu", "components": {"AudioSource": {"clip": "click"}}},
        {"name": "Canvas", "children": [
            {"name": "Title", "components": {"Label": {"font": "ComicSans"}}},
            {"name": "Boom", "components": {"AudioSource": [{"clip": "click"}, {"clip": "kaboom"}]}},
            {"name": "Text", "components": {"Label": {"alignment": "justified"}}},
            {"name": "Ring", "components": {"Image": {"fillMethod": "spiral"}}}]}]})");
    ASSERT_EQ(errors.size(), 4u);
    // Searching backwards from position 0 can only match at the start, so this tests how the
    // message begins and leaves the folder after it open.
    EXPECT_EQ(errors[0].rfind("Yard.json: /objects/1/children/0/components/Label/font: no font "
                              "\"ComicSans\" in ",
                              0),
              0u)
        << errors[0];
    EXPECT_EQ(errors[1].rfind("Yard.json: /objects/1/children/1/components/AudioSource/1/clip: "
                              "no sound \"kaboom\" (there are click, crash, explosion",
                              0),
              0u)
        << errors[1];
    EXPECT_NE(errors[2].find("/children/2/components/Label/alignment: no alignment \"justified\""),
              std::string::npos)
        << errors[2];
    EXPECT_NE(errors[3].find("/children/3/components/Image/fillMethod: no fill method \"spiral\""),
              std::string::npos)
        << errors[3];
}

TEST(MediaCheck, AFontNameCannotReachOutsideTheFontsFolder) {
    const auto errors = check(R"({"objects": [{"name": "T", "components": {
        "Label": {"font": "../../../etc/passwd"}}}]})");
    // Exactly one error: the path is refused like any unknown font name, whatever exists at the
    // place it leads to.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no font"), std::string::npos);
}
