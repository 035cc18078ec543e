// The page's address chooses the run as the command line does, and refuses what the command
// line would refuse, naming the key.

#include "app/web/query.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using pondrage::PlayOptions;

// For queries that must be accepted. A refusal is recorded as a failure with its message, and
// default options are returned, so the calling test goes on to its own checks and never reads an
// empty optional.
PlayOptions parsed(const std::string& query) {
    std::string error;
    const auto o = pondrage::optionsFromQuery(query, PlayOptions{}, error);
    EXPECT_TRUE(o.has_value()) << query << ": " << error;
    return o.value_or(PlayOptions{});
}

TEST(WebQuery, TheBotsRunReadsAsOnTheCommandLine) {
    // The leading "?" is optional: the other queries here go without it.
    const PlayOptions o = parsed("?bot=1&levels=1-7&seed=3");
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.firstLevel, 1);
    EXPECT_EQ(o.lastLevel, 7);
    EXPECT_EQ(o.session.seed, 3u);
    // A range fills firstLevel and lastLevel and leaves the single `level` unset.
    EXPECT_FALSE(o.level.has_value());
}

TEST(WebQuery, FilesFlagsAndEscapes) {
    // A bare key such as `headless` switches its option on, as `=1` and `=true` do. Values are
    // unescaped, with "+" as a space: %2Ftmp%2Fmy+prefs.json becomes "/tmp/my prefs.json".
    const PlayOptions o =
        parsed("headless&quiet=true&prefs=%2Ftmp%2Fmy+prefs.json&analytics=/tmp/a.jsonl"
               "&soak=20000&ad=no-fill&offline=1&level=4&seconds=2.5");
    EXPECT_TRUE(o.session.headless);
    EXPECT_FALSE(o.session.window);
    EXPECT_TRUE(o.quietUi);
    EXPECT_EQ(o.session.prefsFile.value_or(""), "/tmp/my prefs.json");
    EXPECT_EQ(o.session.analyticsFile.value_or(""), "/tmp/a.jsonl");
    EXPECT_EQ(o.soakFrames, 20000u);
    EXPECT_EQ(o.session.adSdk, "no-fill");
    EXPECT_TRUE(o.session.offline);
    EXPECT_EQ(o.level.value_or(0), 4);
    EXPECT_DOUBLE_EQ(o.idleSeconds, 2.5);
}

TEST(WebQuery, AScreenshotRunNamesItsFrameAndFile) {
    const PlayOptions shot = parsed("level=1&screenshot=120");
    EXPECT_EQ(shot.session.screenshotFrame.value_or(0), 120u);
    // No `out` was given, so this is the default file.
    EXPECT_EQ(shot.session.screenshotFile, "/screenshot.png");
    // Here `out` comes before `screenshot`, so the order of the keys must not matter.
    EXPECT_EQ(parsed("out=/tmp/x.png&screenshot=5").session.screenshotFile, "/tmp/x.png");
}

TEST(WebQuery, AnEmptyQueryKeepsTheDefaults) {
    // These values come from the caller, and keys missing from the query must leave them as they
    // were.
    PlayOptions defaults;
    defaults.session.contentDir = "/content";
    defaults.session.window = true;
    std::string error;
    const auto o = pondrage::optionsFromQuery("", defaults, error);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->session.contentDir, "/content");
    EXPECT_TRUE(o->session.window);
    EXPECT_FALSE(o->bot);
}

TEST(WebQuery, RefusesWhatTheCommandLineRefuses) {
    struct Case {
        const char* query;
        // For `seed=%zz` it is the broken escape that must be quoted.
        const char* named; // the key the message names
    };
    // `levels=5-2` runs backwards, `seed=1x` shows that letters after a number are not ignored,
    // and `prefs=` that an empty value is refused, not taken as unset.
    const Case cases[] = {
        {"levels=0-3", "levels"},     {"levels=5-2", "levels"},
        {"level=8", "level"},         {"seed=-1", "seed"},
        {"seed=1x", "seed"},          {"soak=0", "soak"},
        {"seconds=90000", "seconds"}, {"seconds=nan", "seconds"},
        {"bot=maybe", "bot"},         {"ad=sometimes", "ad"},
        {"prefs=", "prefs"},          {"bogus=1", "bogus"},
        {"seed=%zz", "%zz"},          {"screenshot=0", "screenshot"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(pondrage::optionsFromQuery(c.query, PlayOptions{}, error).has_value())
            << c.query;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.query << ": " << error;
    }
}

} // namespace
