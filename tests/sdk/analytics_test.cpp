/*
 * Checks that analytics events reach two places: the log's "analytics" channel, and a file with
 * one JSON object per line. The fixture supplies a temporary folder, a captured log and a clock
 * set by hand; a test logs events, then reads the file back and parses it. Other tests cover a
 * file that cannot be opened, the size limit that moves events to a ".old" file, the delayed
 * readiness answer and the default path.
 */
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/sdk/analytics.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using engine::AnalyticsSdk;
using engine::DependencyStatus;
using engine::Log;
using engine::MemorySink;

namespace {

using test_support::TempDir;

// An absent file gives an empty list. A line that is not whole JSON makes parse throw, so a torn
// or split record fails the test that reads it.
std::vector<nlohmann::json> readLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// `file` is built from `dir`, so `dir` must be declared first. Nothing here creates the "data"
// folder, so the tests that read events back also show that the SDK makes it.
class AnalyticsTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path file = dir.path() / "data" / "analytics.jsonl";
    Log log;
    MemorySink sink{log};
    engine::Time clock;
};

} // namespace

TEST_F(AnalyticsTest, EventsAreTracedAndAppendedAsJsonLines) {
    AnalyticsSdk sdk(log);
    sdk.setFile(file);
    // The SDK gets the clock's address, so the frame and time set below are picked up by each
    // event as it is logged.
    sdk.setClock(&clock);
    clock.frameCount = 12;
    clock.unscaledTime = 3.25;
    sdk.logEvent("LevelStart_levelNumber_1");
    clock.frameCount = 40;
    clock.unscaledTime = 9.5;
    sdk.logEvent("LevelComplete_levelNumber_1");

    EXPECT_EQ(sink.texts("analytics"), (std::vector<std::string>{"LevelStart_levelNumber_1",
                                                                 "LevelComplete_levelNumber_1"}));
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 2u);
    // Parsed values are compared, so the order of the keys in the file does not matter.
    EXPECT_EQ(lines[0], nlohmann::json::parse(
                            R"({"event":"LevelStart_levelNumber_1","frame":12,"time":3.25})"));
    EXPECT_EQ(lines[1], nlohmann::json::parse(
                            R"({"event":"LevelComplete_levelNumber_1","frame":40,"time":9.5})"));
    EXPECT_EQ(sdk.eventCount(), 2u);
}

// The first SDK is destroyed before the second one starts, as between two runs. The second must
// append, not start the file afresh.
TEST_F(AnalyticsTest, LaterRunsAppendToTheSameFile) {
    {
        AnalyticsSdk first(log);
        first.setFile(file);
        first.logEvent("GameExitted_MainMenu_1");
    }
    AnalyticsSdk second(log);
    second.setFile(file);
    second.logEvent("LevelFail_levelNumber_2");
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "GameExitted_MainMenu_1");
    EXPECT_EQ(lines[1]["event"], "LevelFail_levelNumber_2");
}

TEST_F(AnalyticsTest, NamesThatNeedEscapingStayOneLine) {
    AnalyticsSdk sdk(log);
    sdk.setFile(file);
    // The name holds a quote and a line break. Written raw, the break would split the record in
    // two and readLines would throw.
    sdk.logEvent("Rewarded\"Scene\n_1");
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "Rewarded\"Scene\n_1");
}

TEST_F(AnalyticsTest, UnopenableFileGivesOneErrorAndEventsGoOn) {
    // A regular file stands where a folder is needed, so opening fails whatever the user's
    // permissions are.
    std::ofstream(dir.path() / "blocker") << "x";
    const fs::path bad = dir.path() / "blocker" / "analytics.jsonl";
    AnalyticsSdk sdk(log);
    sdk.setFile(bad);
    for (int i = 1; i <= 3; ++i)
        sdk.logEvent("LevelStart_levelNumber_" + std::to_string(i));
    EXPECT_EQ(sink.texts("analytics").size(), 3u);
    // Three events fail to reach the file, but the loss is reported once, with the path.
    const auto errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(bad.string()), std::string::npos) << errors[0];

    // A usable file later works again.
    sdk.setFile(file);
    sdk.logEvent("LevelStart_levelNumber_4");
    EXPECT_EQ(readLines(file).size(), 1u);
}

// The three events cover no file set, a file with collection off, and both in place. Only the last
// is written, while all three are traced.
TEST_F(AnalyticsTest, WithoutFileOrCollectionEventsAreOnlyTraced) {
    AnalyticsSdk sdk(log);
    sdk.logEvent("LevelStart_levelNumber_1");
    sdk.setFile(file);
    sdk.setCollectionEnabled(false);
    sdk.logEvent("LevelStart_levelNumber_2");
    // Naming a file does not create it.
    EXPECT_FALSE(fs::exists(file));
    sdk.setCollectionEnabled(true);
    sdk.logEvent("LevelStart_levelNumber_3");
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "LevelStart_levelNumber_3");
    EXPECT_EQ(sink.texts("analytics").size(), 3u);
    EXPECT_TRUE(sink.texts("error").empty());
}

// The check is made at 1.0 and takes 0.5 s, so 1.4 is too early and 1.5 is exactly due. The
// default app is not valid before the answer, and becomes valid only when the status is Available.
TEST_F(AnalyticsTest, ReadinessAnswersOnALaterPump) {
    struct Case {
        DependencyStatus status;
        bool appValid;
    };
    for (const Case c : {Case{DependencyStatus::Available, true},
                         Case{DependencyStatus::UnavailableUpdateRequired, false}}) {
        SCOPED_TRACE(std::string(engine::dependencyStatusName(c.status)));
        AnalyticsSdk sdk(log);
        sdk.setSimulatedStatus(c.status);
        sdk.setReadinessSeconds(0.5);
        std::optional<DependencyStatus> answer;
        sdk.pump(1.0);
        sdk.checkAndFixDependencies([&](DependencyStatus s) { answer = s; });
        EXPECT_FALSE(answer);
        sdk.pump(1.4);
        EXPECT_FALSE(answer);
        EXPECT_FALSE(sdk.defaultApp().valid());
        sdk.pump(1.5);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.status);
        EXPECT_EQ(sdk.defaultApp().valid(), c.appValid);
    }
}

TEST(AnalyticsPath, DefaultFileSitsBesideThePreferences) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer getenv returned; from here on `old` only
    // tells whether the variable was set.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    // EXPECT rather than ASSERT: a failure must not return before the variable is put back, since
    // it belongs to the whole process.
    EXPECT_EQ(AnalyticsSdk::defaultFile(), fs::path("/xdg/pondrage/analytics.jsonl"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Forty names of at least 24 characters come to 960 bytes or more, beyond the 800 that two files
// of 400 can hold. The oldest events must therefore be gone, and the file has been moved aside
// more than once.
TEST_F(AnalyticsTest, AFullFileMovesItsEventsAsideAndKeepsTheNewest) {
    AnalyticsSdk sdk(log);
    sdk.setClock(&clock);
    sdk.setFile(file);
    sdk.setFileLimit(400);
    for (int i = 0; i < 40; ++i)
        sdk.logEvent("LevelStart_levelNumber_" + std::to_string(i));
    fs::path old = file;
    // Appends to the file name itself, giving "analytics.jsonl.old"; `/=` would name an entry
    // inside a folder.
    old += ".old";
    EXPECT_LE(fs::file_size(file), 400u);
    EXPECT_LE(fs::file_size(old), 400u);
    // Whole lines in both, the newest event last in the file, none lost between the two.
    const std::vector<nlohmann::json> recent = readLines(file);
    const std::vector<nlohmann::json> older = readLines(old);
    ASSERT_FALSE(recent.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(recent.back()["event"], "LevelStart_levelNumber_39");
    const std::string firstRecent = recent.front()["event"];
    const std::string lastOlder = older.back()["event"];
    // Compares the numbers after the last '_': if the old file ends with event 34, the current one
    // must begin with 35.
    EXPECT_EQ(std::stoi(firstRecent.substr(firstRecent.rfind('_') + 1)),
              std::stoi(lastOlder.substr(lastOlder.rfind('_') + 1)) + 1);
    EXPECT_FALSE(sdk.fileFailed());
    EXPECT_TRUE(sink.texts("error").empty());
}

// The same forty events as in the test above, so the missing limit is what makes the difference.
TEST_F(AnalyticsTest, WithoutALimitTheFileKeepsEverything) {
    AnalyticsSdk sdk(log);
    sdk.setClock(&clock);
    sdk.setFile(file);
    for (int i = 0; i < 40; ++i)
        sdk.logEvent("LevelStart_levelNumber_" + std::to_string(i));
    EXPECT_EQ(readLines(file).size(), 40u);
    EXPECT_FALSE(fs::exists(fs::path(file.string() + ".old")));
}
