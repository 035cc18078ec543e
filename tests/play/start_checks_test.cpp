// A start checks the content once for each build: the first start leaves a stamp beside the
// preferences, later ones with the very same bytes skip the checks and still open every scene,
// and any change, a damaged stamp or a failed check means the checks run in full.

#include "app/session.h"
#include "engine/content/check_stamp.h"
#include "engine/core/engine.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

class StartChecks : public ::testing::Test {
protected:
    test_support::TempDir dir{"pondrage-start-checks"};
    fs::path content() const { return dir.path() / "content"; }
    fs::path stamp() const { return dir.path() / "content-checked"; }

    void SetUp() override {
        fs::copy(PONDRAGE_CONTENT_DIR, content(), fs::copy_options::recursive);
    }
    pondrage::SessionOptions options() const {
        pondrage::SessionOptions o;
        o.contentDir = content();
        o.prefsFile = dir.path() / "prefs.json";
        o.analyticsFile = dir.path() / "analytics.jsonl";
        return o;
    }
    /// One start: true when init passed; its problems in `error`.
    bool start(std::string& error) const {
        pondrage::Session session(options());
        return session.init(error);
    }
    std::string stampText() const {
        std::ifstream in(stamp(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    /// A scene the start does not open, now naming an object that is not there.
    void breakMenu() const {
        const fs::path menu = content() / "scenes" / "MainMenu.json";
        std::ifstream in(menu, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string from = "\"target\": \"";
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << "the menu binds a button to a target";
        text.insert(at + from.size(), "Nowhere/");
        std::ofstream(menu, std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(StartChecks, TheFirstStartLeavesAStampAndTheNextOpensEverySceneWithIt) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoBuildId);
    std::string error;
    ASSERT_TRUE(start(error)) << error;
    const std::string first = stampText();
    EXPECT_EQ(first.rfind("pondrage content checked ", 0), 0u) << first;

    pondrage::Session again(options());
    ASSERT_TRUE(again.init(error)) << error;
    EXPECT_EQ(stampText(), first) << "nothing new to record";
    // Unchecked at start-up, each scene is checked and built at its load.
    const std::vector<std::string> names = again.engine().scenes().names();
    ASSERT_EQ(names.size(), 7u);
    for (const std::string& name : names)
        EXPECT_TRUE(again.open(name)) << name;
}

TEST_F(StartChecks, AChangedSceneIsReportedAtStartUpThoughTheContentWasCheckedBefore) {
    std::string error;
    ASSERT_TRUE(start(error)) << error;
    breakMenu();
    EXPECT_FALSE(start(error));
    EXPECT_NE(error.find("MainMenu.json: /"), std::string::npos) << error;
    EXPECT_NE(error.find("Nowhere/"), std::string::npos) << error;
}

TEST_F(StartChecks, AFailedStartLeavesNoStampAndTheNextChecksAgain) {
    breakMenu();
    std::string error;
    EXPECT_FALSE(start(error));
    EXPECT_FALSE(fs::exists(stamp()));
    EXPECT_FALSE(start(error)) << "refused again";
    EXPECT_NE(error.find("MainMenu.json: /"), std::string::npos) << error;
}

TEST_F(StartChecks, AStampOfOtherContentOrAGarbledOneIsNotTrusted) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoBuildId);
    std::string error;
    ASSERT_TRUE(start(error)) << error;
    const std::string good = stampText();
    // A stamp that someone wrote by hand, or kept from content since changed, and one left
    // half written: either way the start checks and, content being fine, records the truth.
    for (const std::string& text :
         {std::string("pondrage content checked 00000000000000000000000000000000\n"),
          good.substr(0, good.size() / 2)}) {
        std::ofstream(stamp(), std::ios::binary | std::ios::trunc) << text;
        ASSERT_TRUE(start(error)) << error;
        EXPECT_EQ(stampText(), good);
    }
    std::ofstream(stamp(), std::ios::binary | std::ios::trunc) << good;
    breakMenu();
    EXPECT_FALSE(start(error)) << "the stamp is of the content before the change";
}

} // namespace
