/*
 * Drives a small typed key-value store and its one-game-per-file lock against real files, folders,
 * links and pipes, then checks three things: return values, lines caught in a log, and what is
 * left on disk. A typical test opens a path, sets values, saves, and opens the same path with a
 * second store, since a fresh object can only know what reached the file. The rule behind the
 * failure cases is that a file the store cannot read is kept, either moved aside or left in place,
 * while values stay usable in memory. The lock tests show who holds a file and when it comes free,
 * including after a kill. Some cases fork a child process, and those that need features a platform
 * may lack are skipped there.
 */
#include "engine/base/log.h"
#include "engine/prefs/prefs.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using engine::Log;
using engine::MemorySink;
using engine::Prefs;

namespace {

using test_support::TempDir;

// Reads in binary so that contents compare byte for byte. A missing file gives an empty string,
// just as an empty file does, so existence has to be checked separately where the difference
// matters.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held and creates no parent folders. The stream closes on return, so the
// text can be read back by the next statement.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::vector<std::string> fileNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to make them comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The order of the members matters: the file path is built from the folder and the sink attaches
// to the log, so both must be declared after what they use.
class PrefsTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "prefs.json";
    Log log;
    MemorySink sink{log};
};

} // namespace

TEST_F(PrefsTest, ValuesSurviveARestartWithTheirKinds) {
    {
        Prefs first(log);
        ASSERT_TRUE(first.open(file));
        first.setInt("unlockedLevels", 2);
        first.setInt("lowest", INT_MIN);
        first.setInt("highest", INT_MAX);
        first.setFloat("currency", 100.0f);
        first.setFloat("ratio", 0.1f);
        // This is the smallest normal float, negated. Like 0.1f it is compared exactly after the
        // restart, so the text in the file must carry enough digits to give back the same float.
        first.setFloat("tiny", -1.17549435e-38f);
        ASSERT_TRUE(first.save());
        EXPECT_FALSE(first.dirty());
    }
    Prefs second(log);
    ASSERT_TRUE(second.open(file));
    EXPECT_EQ(second.getInt("unlockedLevels"), 2);
    EXPECT_EQ(second.getInt("lowest"), INT_MIN);
    EXPECT_EQ(second.getInt("highest"), INT_MAX);
    EXPECT_EQ(second.getFloat("currency"), 100.0f);
    EXPECT_EQ(second.getFloat("ratio"), 0.1f);
    EXPECT_EQ(second.getFloat("tiny"), -1.17549435e-38f);
    // Kinds survive too: the int is not readable as a float after the restart.
    EXPECT_EQ(second.getFloat("unlockedLevels", -7.0f), -7.0f);
    // 100.0f is a whole number, yet it must come back as a float and not turn into an int on its
    // way through the file.
    EXPECT_EQ(second.getInt("currency", -7), -7);
    // Loading values does not count as a change, so a store that was just opened has nothing to
    // save.
    EXPECT_FALSE(second.dirty());
}

// No file is opened here: setting and reading work in memory alone. A key of the other kind is
// treated by the getters like a missing key, although hasKey still finds it.
TEST_F(PrefsTest, ReadingTheOtherKindGivesTheReadersDefault) {
    Prefs prefs(log);
    prefs.setInt("rateUs", 1);
    prefs.setFloat("currency", 42.5f);
    EXPECT_TRUE(prefs.hasKey("rateUs"));
    EXPECT_TRUE(prefs.hasKey("currency"));
    EXPECT_FALSE(prefs.hasKey("removeAds"));
    EXPECT_EQ(prefs.getFloat("rateUs", 3.5f), 3.5f);
    EXPECT_EQ(prefs.getInt("currency", 9), 9);
    EXPECT_EQ(prefs.getInt("removeAds", 4), 4);
    // Rewriting a key with the other kind replaces it.
    prefs.setFloat("rateUs", 2.0f);
    // A key has one kind at a time. The int 1 is gone once the float is set, so the int getter
    // falls back to 5.
    EXPECT_EQ(prefs.getInt("rateUs", 5), 5);
    EXPECT_EQ(prefs.getFloat("rateUs"), 2.0f);
}

TEST_F(PrefsTest, WritesAndSavesAreTraced) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.setInt("unlockedLevels", 2);
    prefs.setFloat("currency", 100.0f);
    prefs.setFloat("currency", 72.25f);
    prefs.setFloat("ratio", 0.1f);
    prefs.save();
    prefs.deleteKey("ratio");
    // Setting currency twice gives two lines, and the deletion is traced at once although no save
    // follows it. Values appear in their short form, 100 and not 100.000000.
    EXPECT_EQ(
        sink.texts("prefs"),
        (std::vector<std::string>{"set unlockedLevels=2", "set currency=100", "set currency=72.25",
                                  "set ratio=0.1", "save", "delete ratio"}));
    EXPECT_TRUE(sink.texts("error").empty());
}

TEST_F(PrefsTest, SavedFileIsTidyJsonKeepingKinds) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.setInt("unlockedLevels", 3);
    prefs.setFloat("ratio", 0.1f);
    ASSERT_TRUE(prefs.save());
    const std::string text = readFile(file);
    const auto doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["ints"]["unlockedLevels"], 3);
    EXPECT_TRUE(doc["floats"]["ratio"].is_number_float());
    EXPECT_NE(text.find("0.1"), std::string::npos);
    // Widened to a double, 0.1f would print as 0.10000000149011612, which also contains "0.1".
    // This second check is the one that rejects such output.
    EXPECT_EQ(text.find("0.100000"), std::string::npos) << text;
}

TEST_F(PrefsTest, HandWrittenFilesLoad) {
    struct Case {
        const char* text;
        const char* key;
        bool isInt;
        // A double holds both int limits exactly, which a float could not: 2147483647 would round
        // to 2147483648.
        double expected;
    };
    // The section decides the kind, so a plain 100 under "floats" loads as a float. The version
    // may be left out, an unknown entry is ignored, and both int limits are in range. Each text
    // holds exactly one value, which the size check relies on.
    const Case cases[] = {
        {R"({"ints":{"unlockedLevels":4}})", "unlockedLevels", true, 4},
        {R"({"version":1,"floats":{"currency":100}})", "currency", false, 100},
        {R"({"floats":{"currency":-0.5},"extra":"ignored"})", "currency", false, -0.5},
        {R"({"ints":{"big":2147483647}})", "big", true, 2147483647.0},
        {R"({"ints":{"low":-2147483648}})", "low", true, -2147483648.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(file, c.text);
        Prefs prefs(log);
        ASSERT_TRUE(prefs.open(file));
        EXPECT_EQ(prefs.size(), 1u);
        if (c.isInt)
            EXPECT_EQ(prefs.getInt(c.key, -1), static_cast<int>(c.expected));
        else
            EXPECT_EQ(prefs.getFloat(c.key, -1.0f), static_cast<float>(c.expected));
    }
    // The sink is not cleared between the cases, so this covers all of them together.
    EXPECT_TRUE(sink.texts("warn").empty());
}

TEST_F(PrefsTest, BrokenFileIsMovedAsideAndStoreStartsEmpty) {
    // Besides text that is not JSON, these cover a wrong outer shape, values of the wrong type,
    // numbers out of range (3000000000 is above 2147483647, and 1e60 is above the largest float,
    // about 3.4e38), one key given in both sections, and a version other than 1.
    const char* broken[] = {
        "",
        "{\"ints\":{\"unlockedLevels\":3}", // torn write
        "not json at all",
        "[1, 2, 3]",
        R"({"ints":[1]})",
        R"({"ints":{"a":"3"}})",
        R"({"ints":{"a":1.5}})",
        R"({"ints":{"a":3000000000}})",
        R"({"ints":{"a":-3000000000}})",
        R"({"floats":{"a":"x"}})",
        R"({"floats":{"a":1e60}})",
        R"({"ints":{"a":1},"floats":{"a":2.0}})",
        R"({"version":2,"ints":{"a":1}})",
        R"({"version":1e390})", // beyond any double
        R"({"floats":{"a":-1e400}})",
        "\x89PNG\r\n\x1a\n",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // Emptying the folder makes the copy's number start at 1 again for each text, and clearing
        // the sink keeps the count of warnings to this one open.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        sink.clear();
        writeFile(file, text);

        Prefs prefs(log);
        EXPECT_FALSE(prefs.open(file));
        EXPECT_EQ(prefs.size(), 0u);
        // Some of the texts hold a good value for "a" next to the bad part. Nothing may be taken
        // from a file that is refused, so the default comes back.
        EXPECT_EQ(prefs.getInt("a", 11), 11);

        const fs::path aside = dir.path() / "prefs.json.corrupt-1";
        EXPECT_FALSE(fs::exists(file));
        ASSERT_TRUE(fs::exists(aside));
        // The copy must hold the very bytes that were found, so that a player could still recover
        // something from it.
        EXPECT_EQ(readFile(aside), text);
        const auto warnings = sink.texts("warn");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];

        // The store still works and a save writes a fresh, loadable file.
        prefs.setInt("a", 5);
        ASSERT_TRUE(prefs.save());
        Prefs again(log);
        EXPECT_TRUE(again.open(file));
        EXPECT_EQ(again.getInt("a"), 5);
    }
}

TEST_F(PrefsTest, EarlierCorruptCopiesAreKept) {
    writeFile(dir.path() / "prefs.json.corrupt-1", "first");
    writeFile(file, "second");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    EXPECT_EQ(readFile(dir.path() / "prefs.json.corrupt-1"), "first");
    EXPECT_EQ(readFile(dir.path() / "prefs.json.corrupt-2"), "second");
}

// Ways a damaged file can be kept from being moved aside. A read-only folder stops everyone but
// root, so the long name is there for any user: the file's name takes up all a name may hold,
// leaving no room for a ".corrupt-N" copy beside it.
struct StuckDamage {
    const char* name;
    // Also picks the skip that applies: the case that works for root depends on a limit to the
    // length of names instead.
    bool needsNonRoot;
    // Returns the path to use for the preference file and makes its folder where one is needed.
    // The damaged file itself is written later by the test.
    fs::path (*setUp)(const fs::path& dir);
};

// The name is 245 + 5 = 250 characters, which fits the usual limit of 255. Adding ".corrupt-1"
// makes 260, so the rename has to fail.
fs::path longName(const fs::path& dir) {
    return dir / (std::string(245, 'p') + ".json");
}

fs::path readOnlyFolder(const fs::path& dir) {
    fs::create_directory(dir / "locked");
    return dir / "locked" / "prefs.json";
}

class PrefsWithStuckDamage : public ::testing::TestWithParam<StuckDamage> {
protected:
    TempDir dir;
    Log log;
    MemorySink sink{log};
};

TEST_P(PrefsWithStuckDamage, IsNeverSavedOverAndTheStoreStillWorks) {
    const StuckDamage& stuck = GetParam();
    if (stuck.needsNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    if (!stuck.needsNonRoot) PONDRAGE_SKIP_ON_WEB(test_support::kNoNameLimit);
    const fs::path file = stuck.setUp(dir.path());
    // The text is cut off before its closing braces, so it does not parse, yet a reader can still
    // see the 6 that a careless save would destroy.
    const std::string damage = "{\"version\":1,\"ints\":{\"unlockedLevels\":6";
    writeFile(file, damage);
    const fs::path folder = file.parent_path();
    // Write permission is taken away only from a folder the setup made. It has to happen after the
    // damaged file is written, because creating that file needs the permission.
    if (folder != dir.path())
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const auto before = fileNames(folder);

    // Twice: the next start of the game finds the same damage and keeps it just the same.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        sink.clear();
        Prefs prefs(log);
        EXPECT_FALSE(prefs.open(file));
        const auto warnings = sink.texts("warn");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("could not move it aside"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("will not be saved over it"), std::string::npos) << warnings[0];

        prefs.setInt("unlockedLevels", 2);
        // The refusal lasts for the life of the store: the second save fails as well and logs its
        // own error, which makes the two errors counted below.
        EXPECT_FALSE(prefs.save());
        EXPECT_FALSE(prefs.save()) << "every later save too";
        const auto errors = sink.texts("error");
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find("left untouched"), std::string::npos) << errors[0];
        EXPECT_TRUE(prefs.lastSaveFailed());
        EXPECT_EQ(prefs.getInt("unlockedLevels"), 2) << "play goes on with the values in memory";

        EXPECT_EQ(readFile(file), damage);
        EXPECT_EQ(fileNames(folder), before) << "no copy, no temp file left behind";
    }
    // Without write permission on the folder an ordinary user cannot delete the entries in it, so
    // the permission is given back before the test ends.
    fs::permissions(folder, fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Ways, PrefsWithStuckDamage,
                         ::testing::Values(StuckDamage{"name_too_long_for_a_copy", false, longName},
                                           StuckDamage{"read_only_folder", true, readOnlyFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, UnwritableLocationKeepsValuesInMemory) {
    // A folder that cannot exist: its parent is a regular file.
    writeFile(dir.path() / "blocker", "x");
    const fs::path inside = dir.path() / "blocker" / "pondrage" / "prefs.json";
    Prefs prefs(log);
    // Nothing can be read at this path, but that counts as a store with no file yet and not as
    // damage. The trouble first shows when a save tries to make the folders.
    EXPECT_TRUE(prefs.open(inside));
    prefs.setInt("unlockedLevels", 4);
    EXPECT_FALSE(prefs.save());
    // The values stay marked as unsaved after the failure, so a later save still has something to
    // write.
    EXPECT_TRUE(prefs.dirty());
    EXPECT_EQ(prefs.getInt("unlockedLevels"), 4);
    const auto errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(inside.string()), std::string::npos) << errors[0];
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"blocker"});
}

// Without an open there is no path to write to. The save must report that and still leave the
// values readable.
TEST_F(PrefsTest, SaveWithoutFileIsAnError) {
    Prefs prefs(log);
    prefs.setInt("a", 1);
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(sink.texts("error").size(), 1u);
    EXPECT_EQ(prefs.getInt("a"), 1);
}

TEST_F(PrefsTest, SavesLeaveOnlyThePrefsFile) {
    Prefs prefs(log);
    // Neither folder exists beforehand, so this also shows that missing parents are made. Saving
    // five times over would reveal temporary files piling up.
    ASSERT_TRUE(prefs.open(dir.path() / "new" / "deeper" / "prefs.json"));
    for (int i = 0; i < 5; ++i) {
        prefs.setInt("n", i);
        ASSERT_TRUE(prefs.save());
    }
    EXPECT_EQ(fileNames(dir.path() / "new" / "deeper"), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, NonFiniteFloatIsRefusedAndOldValueKept) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.setFloat("currency", 100.0f);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        prefs.setFloat("currency", bad);
        EXPECT_EQ(prefs.getFloat("currency"), 100.0f);
    }
    // Each refused value logs one error and no "set" line, so the trace lists only the write that
    // took effect. The save below then stores 100, the last finite value.
    EXPECT_EQ(sink.texts("error").size(), 3u);
    EXPECT_EQ(sink.texts("prefs"), std::vector<std::string>{"set currency=100"});
    ASSERT_TRUE(prefs.save());
    Prefs again(log);
    EXPECT_TRUE(again.open(file));
    EXPECT_EQ(again.getFloat("currency"), 100.0f);
}

TEST_F(PrefsTest, DeletionsPersist) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.setInt("a", 1);
    prefs.setInt("b", 2);
    prefs.deleteKey("a");
    ASSERT_TRUE(prefs.save());
    {
        Prefs again(log);
        ASSERT_TRUE(again.open(file));
        EXPECT_FALSE(again.hasKey("a"));
        EXPECT_EQ(again.getInt("b"), 2);
        // Clearing the store is a change like any other: it reaches the file with the next save,
        // and the third store then finds a valid file with no values.
        again.deleteAll();
        ASSERT_TRUE(again.save());
    }
    Prefs last(log);
    ASSERT_TRUE(last.open(file));
    EXPECT_EQ(last.size(), 0u);
}

// Opening loads the file in place of what is in memory and does not merge the two, so values set
// before the open are lost.
TEST_F(PrefsTest, OpeningReplacesUnsavedValues) {
    Prefs saved(log);
    ASSERT_TRUE(saved.open(file));
    saved.setInt("stored", 1);
    ASSERT_TRUE(saved.save());

    Prefs prefs(log);
    prefs.setInt("unsaved", 2);
    ASSERT_TRUE(prefs.open(file));
    EXPECT_FALSE(prefs.hasKey("unsaved"));
    EXPECT_EQ(prefs.getInt("stored"), 1);
}

// A process killed at any moment of a save leaves the old or the new content, never a torn file.
TEST_F(PrefsTest, KilledDuringSavesLeavesOldOrNewContent) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoProcesses);
    {
        Prefs seed(log);
        ASSERT_TRUE(seed.open(file));
        seed.setInt("generation", 0);
        ASSERT_TRUE(seed.save());
    }
    int newest = 0;
    // The waits are 5, 12, 19, 26, 33 and 40 ms, so that the kills land at different points of the
    // writer's work.
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Log quiet;
            Prefs prefs(quiet);
            prefs.open(file);
            // The loop has no end, so the child never returns into the test framework. It stops by
            // SIGKILL, which gives it no chance to tidy up.
            for (int g = 1;; ++g) {
                prefs.setInt("generation", g);
                // All fifty fillers get the same number as the generation before the save, so a
                // file that mixes two saves would show as a mismatch between them.
                for (int k = 0; k < 50; ++k)
                    prefs.setInt("filler" + std::to_string(k), g);
                prefs.save();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        ::kill(child, SIGKILL);
        // The child is reaped before the file is opened. By then no writer is at work, and its
        // process number no longer belongs to a running process when leftover temporary files are
        // judged.
        int status = 0;
        ::waitpid(child, &status, 0);

        sink.clear();
        Prefs after(log);
        EXPECT_TRUE(after.open(file)) << "round " << round;
        EXPECT_TRUE(sink.texts("warn").empty());
        const int g = after.getInt("generation", -1);
        EXPECT_GE(g, 0);
        // Every round's writer counts from 1 again, so the generation may fall from one round to
        // the next. The maximum only has to show that some save got through.
        newest = std::max(newest, g);
        // Generation 0 is the seed, which was saved without fillers, so there is nothing to
        // compare.
        if (g > 0) {
            EXPECT_EQ(after.getInt("filler49", -1), g);
        }
    }
    EXPECT_GT(newest, 0) << "the writer never completed a save";
    // Opening cleans up the temp files the killed writers left.
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"prefs.json"});
}

TEST_F(PrefsTest, TempFileOfALiveProcessIsLeftAlone) {
    // The suffix is the writer's process number. This test's own process is alive, so the file
    // could belong to a save still going on. A suffix that is not a number names no process, and
    // that file stays too.
    const fs::path mine = dir.path() / ("prefs.json.tmp-" + std::to_string(::getpid()));
    const fs::path other = dir.path() / "prefs.json.tmp-notapid";
    writeFile(mine, "half");
    writeFile(other, "x");
    Prefs prefs(log);
    EXPECT_TRUE(prefs.open(file));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(other));
}

// A player clearing the saves folder while the game runs loses nothing the game saves later.
TEST_F(PrefsTest, FolderRemovedWhileTheGameRunsIsMadeAgainByTheNextSave) {
    const fs::path deep = dir.path() / "saves" / "pondrage" / "prefs.json";
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(deep));
    prefs.setInt("unlockedLevels", 2);
    ASSERT_TRUE(prefs.save());
    fs::remove_all(dir.path() / "saves");
    prefs.setInt("unlockedLevels", 3);
    // The removed folder had two levels under the temporary one, and this save has to make both
    // again without logging an error.
    ASSERT_TRUE(prefs.save());
    EXPECT_TRUE(sink.texts("error").empty());
    EXPECT_EQ(fileNames(deep.parent_path()), std::vector<std::string>{"prefs.json"});
    Prefs again(log);
    ASSERT_TRUE(again.open(deep));
    EXPECT_EQ(again.getInt("unlockedLevels"), 3);
}

TEST_F(PrefsTest, FolderInPlaceOfTheFileIsNotTouched) {
    // This makes a folder at the preference path itself, with another inside it. Since the outer
    // one is not empty, any attempt to replace it would show below.
    fs::create_directories(file / "inside");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    EXPECT_EQ(sink.texts("warn").size(), 1u);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    prefs.setInt("a", 1);
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(sink.texts("error").size(), 1u);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"prefs.json"});
}

// Something other than a regular file given as the prefs path (a player's typo, a script passing
// /dev/null) is reported once and never replaced by a regular file.
struct SpecialFile {
    const char* name;
    bool (*make)(const fs::path&); ///< false when this machine does not allow making one
    // The node must still report this type after the failed saves.
    fs::file_type type;
};

bool makeFifo(const fs::path& p) {
    return ::mkfifo(p.c_str(), 0644) == 0;
}

// Making a device node usually takes extra rights, so a false result here is common and skips the
// case.
bool makeCharDevice(const fs::path& p) {
    // The same numbers as the null device, but a node of our own in the temp folder.
    return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

bool makeSocket(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (p.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, p.c_str());
    // Binding creates the node in the file system. It stays there after the descriptor is closed,
    // which is all the test needs.
    const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return made;
}

class PrefsOnSpecialFile : public ::testing::TestWithParam<SpecialFile> {
protected:
    TempDir dir;
    Log log;
    MemorySink sink{log};
};

TEST_P(PrefsOnSpecialFile, IsNeverReplaced) {
    const SpecialFile& special = GetParam();
    const fs::path node = dir.path() / "prefs.json";
    if (special.type == fs::file_type::fifo) PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    if (special.type == fs::file_type::character) PONDRAGE_SKIP_ON_WEB(test_support::kNoDevices);
    if (!special.make(node)) GTEST_SKIP() << "cannot make a " << special.name << " here";
    // Reached directly and through a symbolic link.
    const fs::path link = dir.path() / "link.json";
    fs::create_symlink(node, link);
    for (const fs::path& given : {node, link}) {
        SCOPED_TRACE(given.string());
        sink.clear();
        Prefs prefs(log);
        // Opening a pipe for reading normally waits for a writer. The type therefore has to be
        // found out before the path is opened, or this call would hang.
        EXPECT_FALSE(prefs.open(given));
        EXPECT_EQ(sink.texts("warn").size(), 1u);
        prefs.setInt("unlockedLevels", 3);
        EXPECT_FALSE(prefs.save());
        const auto errors = sink.texts("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("not a regular file"), std::string::npos) << errors[0];
        EXPECT_EQ(prefs.getInt("unlockedLevels"), 3);
        // This looks at the node without following links, so a regular file renamed over it would
        // be noticed.
        EXPECT_EQ(fs::symlink_status(node).type(), special.type);
        EXPECT_TRUE(fs::is_symlink(link));
        // The list also rules out a copy put aside and a leftover temporary file.
        EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"link.json", "prefs.json"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrefsOnSpecialFile,
                         ::testing::Values(SpecialFile{"fifo", makeFifo, fs::file_type::fifo},
                                           SpecialFile{"socket", makeSocket, fs::file_type::socket},
                                           SpecialFile{"char_device", makeCharDevice,
                                                       fs::file_type::character}),
                         [](const auto& info) { return std::string(info.param.name); });

// A player who links the prefs file into a synced folder keeps saving there.
TEST_F(PrefsTest, SymbolicLinkIsWrittenThroughToItsTarget) {
    const fs::path synced = dir.path() / "synced";
    fs::create_directories(synced);
    const fs::path real = synced / "pondrage.json";
    writeFile(real, R"({"ints":{"unlockedLevels":2}})");
    // A relative target is resolved from the folder that holds the link and not from the working
    // directory, and the store has to follow it in the same way.
    fs::create_symlink(fs::path("synced") / "pondrage.json", file); // relative, as ln -s makes

    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    EXPECT_EQ(prefs.getInt("unlockedLevels"), 2);
    prefs.setInt("unlockedLevels", 5);
    ASSERT_TRUE(prefs.save());

    EXPECT_TRUE(fs::is_symlink(file));
    // A save that renamed its new file over the link would leave a regular file here and the old 2
    // in the synced folder.
    EXPECT_EQ(fs::read_symlink(file), fs::path("synced") / "pondrage.json");
    EXPECT_EQ(nlohmann::json::parse(readFile(real))["ints"]["unlockedLevels"], 5);
    EXPECT_EQ(fileNames(dir.path()), (std::vector<std::string>{"prefs.json", "synced"}));
    // The target's folder is checked as well as the link's, since a temporary file could have been
    // left in either.
    EXPECT_EQ(fileNames(synced), std::vector<std::string>{"pondrage.json"});
    EXPECT_TRUE(sink.texts("error").empty());
}

TEST_F(PrefsTest, LinkToAFileNotMadeYetCreatesTheTarget) {
    const fs::path real = dir.path() / "elsewhere" / "prefs.json";
    fs::create_symlink(real, file);
    Prefs prefs(log);
    // A link whose target is missing counts as no file yet, so the open succeeds. The save then
    // makes both the target's folder and the target.
    ASSERT_TRUE(prefs.open(file));
    prefs.setInt("a", 1);
    ASSERT_TRUE(prefs.save());
    EXPECT_TRUE(fs::is_symlink(file));
    ASSERT_TRUE(fs::is_regular_file(real));
    Prefs again(log);
    ASSERT_TRUE(again.open(file));
    EXPECT_EQ(again.getInt("a"), 1);
}

TEST_F(PrefsTest, DamagedLinkedFileIsKeptBesideItsTargetAndTheLinkStays) {
    const fs::path real = dir.path() / "synced" / "prefs.json";
    fs::create_directories(real.parent_path());
    writeFile(real, "{torn");
    fs::create_symlink(real, file);
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    // The copy goes into the target's folder. With the damage out of the way, the save below can
    // write a new target through the unchanged link.
    EXPECT_EQ(readFile(real.string() + ".corrupt-1"), "{torn");
    prefs.setInt("a", 2);
    ASSERT_TRUE(prefs.save());
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(nlohmann::json::parse(readFile(real))["ints"]["a"], 2);
}

TEST_F(PrefsTest, LoopOfLinksIsReportedAndNothingIsWritten) {
    // prefs.json points to b.json and b.json back to prefs.json, so following the links never
    // reaches a file.
    fs::create_symlink(dir.path() / "b.json", file);
    fs::create_symlink(file, dir.path() / "b.json");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    prefs.setInt("a", 1);
    EXPECT_FALSE(prefs.save());
    EXPECT_EQ(sink.texts("error").size(), 1u);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "b.json"));
}

// However many damaged copies are already kept, a new one gets a name of its own.
TEST_F(PrefsTest, CorruptCopyNeverReplacesAnEarlierOne) {
    // The highest number has four digits, so the next one, 10000, needs a fifth. Compared as text,
    // "10000" would sort before "9999", so the numbers have to be compared by value.
    for (int n = 1; n <= 9999; ++n)
        writeFile(dir.path() / ("prefs.json.corrupt-" + std::to_string(n)), "old");
    writeFile(file, "newest damage");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    EXPECT_EQ(readFile(dir.path() / "prefs.json.corrupt-10000"), "newest damage");
    EXPECT_EQ(readFile(dir.path() / "prefs.json.corrupt-9999"), "old");
    EXPECT_FALSE(fs::exists(file));
}

// The new number is one more than the highest, 41 + 1 = 42, and the gap from 2 to 40 is not
// filled. The suffix "x" is no number and is passed over.
TEST_F(PrefsTest, CorruptNumberingContinuesAfterTheHighest) {
    writeFile(dir.path() / "prefs.json.corrupt-1", "a");
    writeFile(dir.path() / "prefs.json.corrupt-41", "b");
    writeFile(dir.path() / "prefs.json.corrupt-x", "c");
    writeFile(file, "damage");
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    EXPECT_EQ(readFile(dir.path() / "prefs.json.corrupt-42"), "damage");
    EXPECT_EQ(readFile(dir.path() / "prefs.json.corrupt-41"), "b");
}

// A damaged file's raw bytes are quoted in the warning only as escapes.
TEST_F(PrefsTest, RawBytesOfADamagedFileAreEscapedInTheTrace) {
    // The length is given because the last of the 13 bytes is a zero, which would otherwise end
    // the string after 12.
    writeFile(file, std::string("\x89PNG\r\n\x1a\n\x1b[2J\0", 13));
    Prefs prefs(log);
    EXPECT_FALSE(prefs.open(file));
    const auto warnings = sink.texts("warn");
    ASSERT_EQ(warnings.size(), 1u);
    // Only printable ASCII passes. Where char is signed, bytes from 0x80 up are negative and fail
    // the first comparison, so they are caught as well.
    for (const char c : warnings[0])
        EXPECT_TRUE(c >= 0x20 && c < 0x7f)
            << "raw byte " << int(static_cast<unsigned char>(c)) << " in: " << warnings[0];
    EXPECT_NE(warnings[0].find("\\x89"), std::string::npos) << warnings[0];
}

TEST(PrefsPath, DefaultPathFollowsTheUsersDataDirectory) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate the pointers that getenv returned. After
    // this the pointers only tell whether a variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", "/home/goose", 1);
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(Prefs::defaultPath(), fs::path("/data/xdg/pondrage/prefs.json"));
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);
    // A relative XDG_DATA_HOME is ignored, and the result is the same as with the variable unset:
    // the path under HOME.
    EXPECT_EQ(Prefs::defaultPath(), fs::path("/home/goose/.local/share/pondrage/prefs.json"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Prefs::defaultPath(), fs::path("/home/goose/.local/share/pondrage/prefs.json"));

    // No else is needed here, because the variable is already unset at this point. HOME still has
    // its test value and must be restored or removed.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(PrefsFormat, FloatsPrintInTheirShortestForm) {
    // The shortest text that reads back as the same float is wanted, with an exponent only where
    // that is shorter: 16777216 takes 8 characters, against 13 for 1.6777216e+07. Exponents have
    // at least two digits.
    const std::pair<float, const char*> cases[] = {
        {100.0f, "100"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {0.0f, "0"},
        {1e-7f, "1e-07"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Prefs::formatFloat(value), text);
}

// ---------------------------------------------------------------- one game per file

namespace {

/// How a second game names the same preference file as the first.
struct SecondPath {
    const char* name;
    /// The first game's path and the second's, made in `dir`.
    std::pair<fs::path, fs::path> (*make)(const fs::path& dir);
};

class PrefsLockSameFile : public ::testing::TestWithParam<SecondPath> {
protected:
    TempDir dir;
};

} // namespace

TEST_P(PrefsLockSameFile, IsBusyForTheSecondGameUntilTheFirstEnds) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFileLocks);
    const auto [first, second] = GetParam().make(dir.path());
    // Held in an optional so that the first lock can be ended in the middle of the test while the
    // rest of the scope goes on.
    std::optional<engine::PrefsLock> a(std::in_place, first);
    ASSERT_EQ(a->state(), engine::PrefsLock::State::Held) << a->problem();
    {
        // Both locks live in one process, so the second must be refused there too. Record locks
        // owned by a process, as fcntl sets them, would let it through.
        const engine::PrefsLock b(second);
        EXPECT_EQ(b.state(), engine::PrefsLock::State::Busy);
        EXPECT_EQ(b.holder(), static_cast<long>(::getpid()));
        // The two paths may be spelled differently, so what is compared is whether they lead to
        // the same lock file on disk.
        EXPECT_TRUE(fs::equivalent(b.lockFile(), a->lockFile()));
    }
    // Destroying the lock releases it, and the second path can then be locked.
    a.reset();
    const engine::PrefsLock c(second);
    EXPECT_EQ(c.state(), engine::PrefsLock::State::Held);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PrefsLockSameFile,
    ::testing::Values(
        SecondPath{"SamePath",
                   [](const fs::path& d) { return std::make_pair(d / "p.json", d / "p.json"); }},
        SecondPath{"ThroughALink",
                   [](const fs::path& d) {
                       fs::create_directories(d / "synced");
                       writeFile(d / "synced" / "p.json", "{}");
                       fs::create_symlink("synced/p.json", d / "link.json");
                       return std::make_pair(d / "synced" / "p.json", d / "link.json");
                   }},
        SecondPath{"TwoLinksToATargetNotMadeYet",
                   [](const fs::path& d) {
                       fs::create_symlink("real.json", d / "a.json");
                       // b.json leads to a.json and that to real.json, which does not exist. Both
                       // paths must be followed to the same final name without a file there to
                       // compare.
                       fs::create_symlink("a.json", d / "b.json");
                       return std::make_pair(d / "a.json", d / "b.json");
                   }},
        SecondPath{"ADotInThePath",
                   [](const fs::path& d) {
                       // The folder has to exist, since ".." can only be resolved on disk through
                       // a real folder.
                       fs::create_directories(d / "sub");
                       return std::make_pair(d / "p.json", d / "sub" / ".." / "p.json");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, LockOfAnotherFileInTheSameFolderIsNotInTheWay) {
    // Tests and players run several games at once, each on its own file.
    const engine::PrefsLock a(dir.path() / "a.json");
    const engine::PrefsLock b(dir.path() / "b.json");
    EXPECT_EQ(a.state(), engine::PrefsLock::State::Held);
    EXPECT_EQ(b.state(), engine::PrefsLock::State::Held);
}

TEST_F(PrefsTest, AKilledGameLeavesTheLockFree) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoProcesses);
    // The child reports through this pipe once it has tried to lock. The parent's read waits for
    // that byte, so no guess at timing is needed.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const engine::PrefsLock held(file);
        const char c = held.state() == engine::PrefsLock::State::Held ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &c, 1);
        // The child keeps the lock until it is killed, so its destructor never runs and the
        // release has to come from the system.
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    {
        const engine::PrefsLock busy(file);
        EXPECT_EQ(busy.state(), engine::PrefsLock::State::Busy);
        EXPECT_EQ(busy.holder(), static_cast<long>(child));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The lock file may still name the dead child, but that must not matter: with the process gone
    // and reaped, the lock can be taken again.
    const engine::PrefsLock after(file);
    EXPECT_EQ(after.state(), engine::PrefsLock::State::Held);
}

TEST_F(PrefsTest, NothingToLockWhereNothingCanBeSaved) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    // A folder or a pipe at the path is never saved over: the game plays on in memory as before.
    fs::create_directories(dir.path() / "folder.json");
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.json").c_str(), 0644), 0);
    for (const char* name : {"folder.json", "pipe.json"}) {
        // Unlocked differs from Busy: no other game is in the way, there is just nothing to
        // protect. The problem text gives the reason.
        const engine::PrefsLock lock(dir.path() / name);
        EXPECT_EQ(lock.state(), engine::PrefsLock::State::Unlocked) << name;
        EXPECT_FALSE(lock.problem().empty()) << name;
    }
    // A pipe in place of the lock file is not waited on.
    ASSERT_EQ(::mkfifo((dir.path() / "p.json.lock").c_str(), 0644), 0);
    // The lock file's name is the preference file's name with ".lock" added. Opening a pipe can
    // wait for its other end, so this must return at once with a reason.
    const engine::PrefsLock lock(dir.path() / "p.json");
    EXPECT_EQ(lock.state(), engine::PrefsLock::State::Unlocked);
    EXPECT_NE(lock.problem().find("not a regular file"), std::string::npos) << lock.problem();
}

TEST_F(PrefsTest, ASaveTheDeviceDidNotKeepCountsAsFailedUntilTheNextOne) {
    Prefs prefs(log);
    ASSERT_TRUE(prefs.open(file));
    prefs.setInt("unlockedLevels", 3);
    ASSERT_TRUE(prefs.save());
    EXPECT_FALSE(prefs.lastSaveFailed());
    // This reports afterwards that a save which had returned true did not last. It sets the
    // failure flag and logs an error with the file and the reason, but leaves the values alone.
    prefs.saveLost("the browser's storage is full");
    EXPECT_TRUE(prefs.lastSaveFailed());
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("prefs.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("the browser's storage is full"), std::string::npos) << errors[0];
    // The values are still there, and the next save that lasts clears the failure.
    EXPECT_EQ(prefs.getInt("unlockedLevels"), 3);
    ASSERT_TRUE(prefs.save());
    EXPECT_FALSE(prefs.lastSaveFailed());
}
