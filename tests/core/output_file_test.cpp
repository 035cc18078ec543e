// Files written where a player pointed the game: a regular file or a new path is written whole,
// anything else is refused before a byte goes out (a pipe would block the game), and a write
// that fails (a full disk) is told, never taken for a written file.

#include "engine/core/output_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Target {
    const char* name;
    /// Makes the path to write in `dir`; returns it.
    fs::path (*make)(const fs::path& dir);
    const char* refusal; ///< empty: written
};

fs::path fifo(const fs::path& dir) {
    ::mkfifo((dir / "pipe").c_str(), 0600);
    return dir / "pipe";
}

const Target kTargets[] = {
    {"NewPath", [](const fs::path& dir) { return dir / "new.bin"; }, ""},
    {"RegularFile",
     [](const fs::path& dir) {
         std::ofstream(dir / "old.bin") << "a much longer text than the one written over it";
         return dir / "old.bin";
     },
     ""},
    {"LinkToARegularFile",
     [](const fs::path& dir) {
         std::ofstream(dir / "real.bin") << "old";
         fs::create_symlink(dir / "real.bin", dir / "link.bin");
         return dir / "link.bin";
     },
     ""},
    {"Fifo", fifo, "it is not a regular file (a pipe, a device or a socket)"},
    {"LinkToAFifo",
     [](const fs::path& dir) {
         fs::create_symlink(fifo(dir), dir / "link");
         return dir / "link";
     },
     "it is not a regular file (a pipe, a device or a socket)"},
    {"Folder", [](const fs::path& dir) { return dir; }, "it is a folder"},
    {"LinkToADevice",
     [](const fs::path& dir) {
         fs::create_symlink("/dev/null", dir / "null");
         return dir / "null";
     },
     "it is not a regular file (a pipe, a device or a socket)"},
};

class OutputFile : public ::testing::TestWithParam<Target> {};

TEST_P(OutputFile, WritesARegularFileOrANewPathAndRefusesTheRest) {
    if (std::string_view(GetParam().name).find("Fifo") != std::string_view::npos)
        PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    test_support::TempDir dir("pondrage_out");
    const fs::path file = GetParam().make(dir.path());
    const std::string refusal = GetParam().refusal;
    EXPECT_EQ(engine::outputFileProblem(file).value_or(""), refusal);
    std::string error;
    const bool written = engine::writeWholeFile(file, "picture", error);
    EXPECT_EQ(written, refusal.empty()) << error;
    if (written) {
        EXPECT_EQ(contents(file), "picture");
    } else {
        EXPECT_EQ(error, refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputFile, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, AFullDiskIsAFailureWithItsReason) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFileSizeLimit);
    test_support::TempDir dir("pondrage_out");
    const fs::path file = dir.path() / "shot.png";
    std::string error;
    {
        test_support::SmallDisk disk(16);
        EXPECT_FALSE(engine::writeWholeFile(file, std::string(4096, 'x'), error));
    }
    EXPECT_THAT(error, HasSubstr("large"));
    // A write that fits still works, so the limit is what failed.
    {
        test_support::SmallDisk disk(16);
        EXPECT_TRUE(engine::writeWholeFile(file, "small", error)) << error;
    }
}

} // namespace
