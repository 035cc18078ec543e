/*
 * Checks which web addresses a platform agrees to open, how it hands them to an outside opener,
 * and which folder is chosen for user data. One table of addresses drives both the acceptance test
 * and the refusal test, which skips the accepted entries. The platform writes to a Log, and a
 * MemorySink on that log lets the tests read back the "url" and "error" channels. A headless
 * platform only traces and remembers a request; the launch tests call setHeadless(false) first.
 * The data folder rule is tested through the real environment and also with both values passed in.
 */
#include "engine/base/log.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/platform.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using engine::HeadlessPlatform;
using engine::Log;
using engine::MemorySink;
using engine::Platform;

namespace {

struct UrlCase {
    std::string url;
    bool accepted;
};

const UrlCase kUrlCases[] = {
    {"https://play.google.com/store/apps/details?id=com.trovik.pondrage.game", true},
    {"http://example.com", true},
    {"https://example.com/", true},
    {"HTTPS://Example.COM/Path", true},
    {"https://example.com:8443/a?b=c&d=e#frag", true},
    {"https://user@example.com/x", true},
    {"https://[2001:db8::1]:443/x", true},
    {"https://example.com/a%20b", true},
    {"https://example.com/$(touch${IFS}x);'\"`", true}, // no shell sees it, so it is harmless
    {"", false},
    {"example.com", false},
    {"ftp://example.com/file", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"mailto:goose@example.com", false},
    {"https:example.com", false},
    {"https://", false},
    {"https:///path", false},
    {"https://:80/", false},
    {"https://exa mple.com", false},
    {" https://example.com", false},
    {"https://example.com/\n--new-window", false},
    {"https://example.com/\t", false},
    {std::string("https://example.com/\0x", 21), false},
    {"https://example.com/\x7f", false},
    {"https://ex\xc3\xa4mple.com", false},
    {"https://example.com:port/", false},
    {"https://example.com:/", false},
    {"https://example.com:123456/", false},
    {"https://exa_mple.com/", false},
    {"https://[::1/", false},
    {"https://example.com/" + std::string(Platform::kMaxUrlLength, 'a'), false},
    {"-https://example.com", false},
};

using test_support::TempDir;

} // namespace

TEST(PlatformUrl, AcceptsOnlyPlainHttpAddresses) {
    for (const UrlCase& c : kUrlCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Platform::isSafeUrl(c.url), c.accepted);
        // The two functions must agree: an empty problem text means the address is accepted.
        EXPECT_EQ(Platform::urlProblem(c.url).empty(), c.accepted);
    }
}

TEST(PlatformUrl, HeadlessOpenIsTracedAndLaunchesNothing) {
    Log log;
    MemorySink sink(log);
    HeadlessPlatform platform(log);
    ASSERT_TRUE(platform.headless());
    // An opener that does not exist would fail loudly if anything were launched.
    platform.setOpener("pondrage-no-such-opener");
    const std::string url =
        "https://play.google.com/store/apps/details?id=com.trovik.pondrage.game";
    EXPECT_TRUE(platform.openUrl(url));
    EXPECT_EQ(sink.texts("url"), std::vector<std::string>{"open " + url});
    EXPECT_EQ(platform.openedUrls(), std::vector<std::string>{url});
    EXPECT_TRUE(sink.texts("error").empty());
}

TEST(PlatformUrl, RefusedAddressesGiveOneCleanErrorLine) {
    for (const UrlCase& c : kUrlCases) {
        if (c.accepted) continue;
        SCOPED_TRACE(c.url);
        Log log;
        // A fresh log and sink for each address, so the counts below belong to this one alone.
        MemorySink sink(log);
        HeadlessPlatform platform(log);
        EXPECT_FALSE(platform.openUrl(c.url));
        EXPECT_TRUE(sink.texts("url").empty());
        EXPECT_TRUE(platform.openedUrls().empty());
        const auto errors = sink.texts("error");
        ASSERT_EQ(errors.size(), 1u);
        // The refused address must not smuggle line breaks or control bytes into the log.
        for (const char ch : errors[0]) {
            // Where char is signed, the byte 0xc3 would show as -61 in a failure message; the cast
            // makes it 195.
            const auto b = static_cast<unsigned char>(ch);
            EXPECT_TRUE(b >= 0x20 && b < 0x7f) << "byte " << int(b);
        }
        // The over-length address goes through here too, so the error line may not grow with its
        // input.
        EXPECT_LE(errors[0].size(), 400u);
    }
}

TEST(PlatformUrl, LaunchPassesTheAddressAsOneArgumentWithoutAShell) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoProcesses);
    TempDir dir;
    const fs::path out = dir.path() / "args";
    const fs::path opener = dir.path() / "opener.sh";
    {
        // The inner scope closes the script before it is launched: the text must be on disk, and
        // Linux will not execute a file that is still open for writing.
        std::ofstream script(opener);
        // The script notes its argument count and first argument in a ".part" file, then renames
        // it. The wait below looks only for the final name, so it cannot read a half-written note.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << ".part' && mv '"
               << out.string() << ".part' '" << out.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);

    Log log;
    MemorySink sink(log);
    HeadlessPlatform platform(log);
    platform.setHeadless(false);
    platform.setOpener(opener.string());
    const fs::path marker = dir.path() / "PWNED";
    // If a shell expanded this address, ${IFS} would turn into blanks and `touch` would create the
    // marker file. The closing quotes would upset a command line built by pasting the address in.
    const std::string url = "https://example.com/$(touch${IFS}" + marker.string() + ");x'\"";
    // Were the address refused, openUrl would never reach the opener and the rest would test
    // nothing.
    ASSERT_TRUE(platform.isSafeUrl(url));
    EXPECT_TRUE(platform.openUrl(url));
    EXPECT_EQ(sink.texts("url"), std::vector<std::string>{"open " + url});

    // The opener runs on its own; wait for it to leave its note.
    for (int i = 0; i < 1000 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait is up to 1000 turns of 10 ms, about ten seconds, and ends as soon as the note
    // appears.
    ASSERT_TRUE(fs::exists(out)) << "the opener never ran";
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    // One argument, equal to the address byte for byte: splitting would change the count,
    // expansion the text.
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
}

TEST(PlatformUrl, MissingOpenerIsAnErrorLine) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoProcesses);
    Log log;
    MemorySink sink(log);
    HeadlessPlatform platform(log);
    platform.setHeadless(false);
    platform.setOpener("pondrage-no-such-opener");
    // A launch that cannot start is reported to the caller as well as logged.
    EXPECT_FALSE(platform.openUrl("https://example.com/"));
    const auto errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("pondrage-no-such-opener"), std::string::npos) << errors[0];
    // The request itself was made, so it is still in the trace.
    EXPECT_EQ(sink.texts("url"), std::vector<std::string>{"open https://example.com/"});
}

TEST(PlatformState, ReachableUntilToldOtherwise) {
    Log log;
    HeadlessPlatform platform(log);
    EXPECT_TRUE(platform.internetReachable());
    platform.setInternetReachable(false);
    EXPECT_FALSE(platform.internetReachable());
}

TEST(PlatformDataDir, FollowsXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied because setenv may invalidate the text getenv returned. The old pointers serve
    // afterwards only to tell whether each variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/goose", 1);
    EXPECT_EQ(engine::userDataDirectory(), fs::path("/xdg/pondrage"));
    ::setenv("XDG_DATA_HOME", "", 1);
    // An empty XDG_DATA_HOME counts as unset, so the folder comes from HOME.
    EXPECT_EQ(engine::userDataDirectory(), fs::path("/home/goose/.local/share/pondrage"));

    // A variable that was unset is removed again, not left empty, so later tests in this process
    // see the environment they started with. The checks above are EXPECT, since a failed ASSERT
    // would return before this point.
    if (oldXdg)
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (oldHome)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// For `xdg` and `home`, nullptr stands for an unset variable and "" for an empty one. An empty
// `expected` means that no folder is chosen.
struct DataDirCase {
    const char* name;
    const char* xdg;
    const char* home;
    const char* expected;
};

class PlatformDataDirRule : public ::testing::TestWithParam<DataDirCase> {};

// This overload takes both values as arguments, so the cases leave the process environment alone.
TEST_P(PlatformDataDirRule, PicksTheFolder) {
    const DataDirCase& c = GetParam();
    EXPECT_EQ(engine::userDataDirectory(c.xdg, c.home), fs::path(c.expected));
}

// Only absolute paths count. With "xdg" and "/home/goose" the relative first value is passed over
// and HOME decides; with "" and "goose" neither will do, and the result is an empty path.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformDataDirRule,
    ::testing::Values(DataDirCase{"xdg_wins", "/xdg", "/home/goose", "/xdg/pondrage"},
                      DataDirCase{"relative_xdg_ignored", "xdg", "/home/goose",
                                  "/home/goose/.local/share/pondrage"},
                      DataDirCase{"no_xdg", nullptr, "/home/goose",
                                  "/home/goose/.local/share/pondrage"},
                      // Never the folder the game was started from.
                      DataDirCase{"no_home_at_all", nullptr, "", ""},
                      DataDirCase{"relative_home", "", "goose", ""},
                      DataDirCase{"xdg_without_home", "/xdg", "", "/xdg/pondrage"}),
    [](const auto& info) { return std::string(info.param.name); });
