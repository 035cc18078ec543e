// Moving a damaged save aside must never replace another file, on every platform's way of
// renaming.
#include "engine/platform/files.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The unnamed stream is destroyed at the end of the statement, so the text is flushed and the file
// closed before a test goes on to rename it.
void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A missing file reads as an empty string, because nothing is copied from a stream that failed to
// open. A match with non-empty text therefore also proves that the file exists.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

using Rename = bool (*)(const fs::path&, const fs::path&);

// `name` becomes the suffix of the generated test names, so it must be unique and hold only
// letters, digits or underscores.
struct RenameWay {
    const char* name;
    Rename rename;
};

class RenameNoReplace : public ::testing::TestWithParam<RenameWay> {};

TEST_P(RenameNoReplace, MovesToAFreeName) {
    test_support::TempDir dir;
    write(dir.path() / "prefs.json", "damaged");
    ASSERT_TRUE(GetParam().rename(dir.path() / "prefs.json", dir.path() / "prefs.json.corrupt-1"));
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.json"));
    EXPECT_EQ(read(dir.path() / "prefs.json.corrupt-1"), "damaged");
}

TEST_P(RenameNoReplace, LeavesATakenNameAndTheSourceAlone) {
    test_support::TempDir dir;
    write(dir.path() / "prefs.json", "damaged");
    write(dir.path() / "prefs.json.corrupt-1", "an earlier copy");
    // Cleared first so that the EEXIST below has to come from this call and not from an earlier
    // failure.
    errno = 0;
    EXPECT_FALSE(GetParam().rename(dir.path() / "prefs.json", dir.path() / "prefs.json.corrupt-1"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read(dir.path() / "prefs.json"), "damaged");
    EXPECT_EQ(read(dir.path() / "prefs.json.corrupt-1"), "an earlier copy");
}

// A way that first makes an empty file under the new name must not leave it there when there is no
// source to move.
TEST_P(RenameNoReplace, AMissingSourceLeavesNoFileBehind) {
    test_support::TempDir dir;
    EXPECT_FALSE(GetParam().rename(dir.path() / "gone.json", dir.path() / "gone.json.corrupt-1"));
    EXPECT_FALSE(fs::exists(dir.path() / "gone.json.corrupt-1"));
}

INSTANTIATE_TEST_SUITE_P(Ways, RenameNoReplace,
                         ::testing::Values(RenameWay{"system", engine::renameNoReplace},
                                           RenameWay{"claim", engine::renameNoReplaceByClaim}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenameNoReplaceByClaim, ARenameThatFailsTakesBackItsClaim) {
    test_support::TempDir dir;
    // A folder cannot be renamed over the empty file the claim made.
    fs::create_directory(dir.path() / "prefs.json");
    // The file inside lets the last check show that the folder kept its contents when the rename
    // failed.
    write(dir.path() / "prefs.json" / "inside", "x");
    EXPECT_FALSE(engine::renameNoReplaceByClaim(dir.path() / "prefs.json", dir.path() / "aside"));
    EXPECT_FALSE(fs::exists(dir.path() / "aside"));
    EXPECT_EQ(read(dir.path() / "prefs.json" / "inside"), "x");
}

} // namespace
