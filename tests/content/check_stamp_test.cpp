// The stamp a start leaves once the content checks passed: its key follows every byte the
// checks read and the build that read them, and only an exact stamp of that key, in a plain
// file, lets a later start skip the checks.

#include "engine/content/check_stamp.h"
#include "tests/support/temp_content.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using engine::content::contentKey;
using engine::content::stampHolds;
using engine::content::writeStamp;
using test_support::TempContent;

// The last hex digit is what the AnotherBuild case changes, from f to e, so two build names that
// differ in a single character must already give different keys.
constexpr const char* kBuild = "0123456789abcdef";

// Writes the smallest set the key can be made from: the scene table, a file for each of its two
// scenes, and the models table. The edits below overwrite or remove these same paths, so the names
// here and there must agree.
void fill(const TempContent& c) {
    c.write("scenes.json", R"({"scenes": ["Loading", "Menu"]})");
    c.write("scenes/Loading.json", R"({"objects": [{"name": "Title"}]})");
    c.write("scenes/Menu.json", R"({"objects": [{"name": "Play"}]})");
    c.write("models.json", R"({"models": {}})");
}

// Binary mode keeps the line ending as it was written. A file that can't be opened reads as an
// empty string, which can't equal a key and its newline.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One way the input of the key can differ from what fill wrote. The name becomes the test's
// suffix, so it must be unique and hold only letters, digits and underscores.
struct Edit {
    const char* name;
    std::function<void(const TempContent&)> apply;
    // Cases that edit files leave this alone, so the content is the sole difference. AnotherBuild
    // does the reverse: it edits nothing and passes another build.
    const char* build = kBuild;
};

class KeyChanges : public ::testing::TestWithParam<Edit> {};

TEST_P(KeyChanges, WithAnyChangeTheChecksDependOn) {
    TempContent content("key");
    fill(content);
    const auto before = contentKey(content.dir(), kBuild);
    ASSERT_TRUE(before);
    // Without this, a key that differed on each call, say one taken from the clock, would pass the
    // inequality at the end for the wrong reason.
    EXPECT_EQ(contentKey(content.dir(), kBuild), before) << "the same bytes, the same key";
    GetParam().apply(content);
    const auto after = contentKey(content.dir(), GetParam().build);
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, KeyChanges,
    ::testing::Values(
        Edit{"OneByteOfALaterScene",
             [](const TempContent& c) {
                 // Play becomes Plax, so the file keeps its length. A key made from names and
                 // sizes alone would miss this.
                 c.write("scenes/Menu.json", R"({"objects": [{"name": "Plax"}]})");
             }},
        Edit{"TheFirstScene",
             [](const TempContent& c) {
                 // The one difference is a space after the closing brace. The JSON value is the
                 // same, so the key has to follow the bytes and not the parsed content.
                 c.write("scenes/Loading.json", R"({"objects": [{"name": "Title"}]} )");
             }},
        Edit{"TheTablesOrder",
             [](const TempContent& c) {
                 // The same two names in the other order, with the table's length and both scene
                 // files unchanged.
                 c.write("scenes.json", R"({"scenes": ["Menu", "Loading"]})");
             }},
        Edit{"AnotherSceneListed",
             [](const TempContent& c) {
                 c.write("scenes.json", R"({"scenes": ["Loading", "Menu", "Extra"]})");
                 c.write("scenes/Extra.json", R"({"objects": []})");
             }},
        Edit{"TheModels",
             [](const TempContent& c) { c.write("models.json", R"({"models": {} })"); }},
        Edit{"TheModelsGone", [](const TempContent& c) { fs::remove(c.dir() / "models.json"); }},
        // Bytes moved from one file into the next must not add up to the same key.
        Edit{"BytesMovedAcrossFiles",
             [](const TempContent& c) {
                 // Menu's opening brace moves to the end of Loading, so the two files joined
                 // together are the same bytes as before. Only a key that marks where each file
                 // ends can differ. Neither scene is valid JSON now, yet a key is still expected,
                 // so making it can't depend on parsing the scenes.
                 c.write("scenes/Loading.json", R"({"objects": [{"name": "Title"}]}{)");
                 c.write("scenes/Menu.json", R"("objects": [{"name": "Play"}]})");
             }},
        Edit{"AnotherBuild", [](const TempContent&) {}, "0123456789abcdee"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each step breaks one thing and expects no key. The table is put back before the folder step, so
// that the folder alone can be the cause there.
TEST(ContentKey, NoneWithoutABuildOrWhenAFileCannotBeReadAsAPlainFile) {
    TempContent content("nokey");
    fill(content);
    EXPECT_FALSE(contentKey(content.dir(), ""));
    content.write("scenes.json", R"({"scenes": ["Loading", "Menu", "Missing"]})");
    EXPECT_FALSE(contentKey(content.dir(), kBuild)) << "a listed scene without its file";
    // The table lacks its closing brace, so the list of scenes to read can't be had from it.
    content.write("scenes.json", R"({"scenes": ["Loading", "Menu"])");
    EXPECT_FALSE(contentKey(content.dir(), kBuild)) << "a table that is not JSON";
    content.write("scenes.json", R"({"scenes": ["Loading", "Menu"]})");
    // The file has to go first, since a directory can't be created over an existing file.
    fs::remove(content.dir() / "scenes/Menu.json");
    fs::create_directory(content.dir() / "scenes/Menu.json");
    EXPECT_FALSE(contentKey(content.dir(), kBuild)) << "a folder in a scene's place";
}

// Opening a pipe for reading normally waits until someone opens it for writing, and nobody does
// here. A key function that opened the path before looking at its type would hang the test instead
// of failing it.
TEST(ContentKey, NoneWhenASceneIsAPipe) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    TempContent content("pipe");
    fill(content);
    fs::remove(content.dir() / "scenes/Menu.json");
    ASSERT_EQ(::mkfifo((content.dir() / "scenes/Menu.json").c_str(), 0600), 0);
    EXPECT_FALSE(contentKey(content.dir(), kBuild)) << "and it returns: nothing opened it";
}

class Stamp : public ::testing::Test {
protected:
    test_support::TempDir dir{"pondrage-stamp"};
    // Nothing creates this file beforehand; its folder exists for as long as the fixture does.
    // Each test decides what stands at the path.
    fs::path file() const { return dir.path() / "content-checked"; }
    const std::string key = "pondrage content checked 00112233445566778899aabbccddeeff";
};

TEST_F(Stamp, HoldsOnlyTheKeyItWasWrittenWith) {
    EXPECT_FALSE(stampHolds(file(), key)) << "no stamp yet";
    ASSERT_TRUE(writeStamp(file(), key));
    EXPECT_TRUE(stampHolds(file(), key));
    // The key ends in f, so putting 0 there gives a key of equal length that differs in its last
    // character.
    EXPECT_FALSE(stampHolds(file(), key.substr(0, key.size() - 1) + "0"));
    ASSERT_TRUE(writeStamp(file(), key + "0")) << "written over";
    EXPECT_FALSE(stampHolds(file(), key));
    // The second key is one character longer and the file ends in one newline, hence size plus 2:
    // 57 + 2 = 59 bytes. A larger size would mean the new stamp was added to the old one.
    EXPECT_EQ(fs::file_size(file()), key.size() + 2);
}

TEST_F(Stamp, ADamagedStampIsNoStamp) {
    // The exact content is the key followed by one newline, and each text here misses that in one
    // way. The last one puts F for f, so the comparison has to mind case.
    const std::string cases[] = {
        "",
        key,                                   // its line cut before the end
        key.substr(0, 20) + "\n",              // cut short
        key + "\n\n",                          // more after it
        key + "\nx",                           //
        std::string(key.size() + 1, '\0'),     // zeros of the right length
        std::string(100000, 'p'),              // far too long
        key.substr(0, key.size() - 1) + "F\n", // one character changed
    };
    for (const std::string& text : cases) {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // stampHolds looks. Truncating keeps a short case from leaving the tail of a longer one
        // behind.
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
        EXPECT_FALSE(stampHolds(file(), key)) << ::testing::PrintToString(text.substr(0, 80));
    }
}

TEST_F(Stamp, NeverReadOrWrittenThroughALinkOrAFolder) {
    const fs::path real = dir.path() / "elsewhere";
    ASSERT_TRUE(writeStamp(real, key));
    fs::create_symlink(real, file());
    EXPECT_FALSE(stampHolds(file(), key)) << "a link to a good stamp";
    // A different key is offered on purpose: had it been written through the link, the file behind
    // it would no longer read as the first key.
    EXPECT_FALSE(writeStamp(file(), key + "0"));
    EXPECT_TRUE(fs::is_symlink(file())) << "the link stays";
    EXPECT_EQ(read(real), key + "\n") << "and what it names is untouched";
    // Removing a link removes the link itself, not the file it names, and frees the path for the
    // folder.
    fs::remove(file());
    fs::create_directory(file());
    EXPECT_FALSE(stampHolds(file(), key));
    EXPECT_FALSE(writeStamp(file(), key));
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(Stamp, APipeInItsPlaceIsNeitherWaitedOnNorReplaced) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    // With no process at the other end, an ordinary open of this path could block for reading as
    // well as for writing, so both calls have to turn it down by its type.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_FALSE(stampHolds(file(), key));
    EXPECT_FALSE(writeStamp(file(), key));
    EXPECT_EQ(fs::status(file()).type(), fs::file_type::fifo);
}

TEST_F(Stamp, ItsFolderGoneNothingIsWrittenAndNothingThrown) {
    // Two folders on the way are absent, so writeStamp must report failure instead of creating
    // them. An exception from either call would fail the test.
    const fs::path gone = dir.path() / "no" / "such" / "content-checked";
    EXPECT_FALSE(writeStamp(gone, key));
    EXPECT_FALSE(stampHolds(gone, key));
}

} // namespace
