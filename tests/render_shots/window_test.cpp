// What a player sees when the machine cannot show the game: a driver without OpenGL 3.3 gets
// one clear line and a failing exit status; no window at all means one line and the headless
// run.

#include "app/play.h"
#include "engine/render/image.h"
#include "engine/render/window.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

/// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

pondrage::PlayOptions level1(const test_support::TempDir& dir) {
    pondrage::PlayOptions o;
    o.session.prefsFile = dir.path() / "prefs.json";
    o.session.analyticsFile = dir.path() / "analytics.jsonl";
    o.level = 1;
    o.quietUi = true;
    o.idleSeconds = 0.5;
    return o;
}

std::size_t lineCount(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

TEST(Window, ADriverWithoutOpenGl33SaysSoOnceAndFails) {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    ScopedEnv old("MESA_GL_VERSION_OVERRIDE", "3.0");
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.session.screenshotFrame = 5;
    o.session.screenshotFile = dir.path() / "shot.png";
    std::ostringstream out, err;
    EXPECT_EQ(pondrage::runPlay(o, out, err), 1);
    EXPECT_THAT(err.str(), ::testing::StartsWith("play: this game needs OpenGL 3.3; the graphics "
                                                 "driver offers 3.0"));
    EXPECT_EQ(lineCount(err.str()), 1u) << err.str();
    EXPECT_FALSE(std::filesystem::exists(o.session.screenshotFile));
}

TEST(Window, NoWindowMeansOneLineAndTheHeadlessRun) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy"); // SDL's driver that has no GL at all
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.session.window = true;
    std::ostringstream out, err;
    EXPECT_EQ(pondrage::runPlay(o, out, err), 0);
    EXPECT_THAT(err.str(), ::testing::StartsWith("play: no window could be opened"));
    EXPECT_THAT(err.str(), ::testing::EndsWith("; running headless\n"));
    EXPECT_EQ(lineCount(err.str()), 1u) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("F30 ")); // the run went on, headless
}

TEST(Window, AScreenshotIsTakenAtItsFrameAndEndsTheRun) {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.idleSeconds = 10;
    o.session.screenshotFrame = 12;
    o.session.screenshotFile = dir.path() / "shot.png";
    o.session.windowConfig.width = 64;
    o.session.windowConfig.height = 40;
    std::ostringstream out, err;
    EXPECT_EQ(pondrage::runPlay(o, out, err), 0) << err.str();
    std::string error;
    const engine::RgbaImage img = engine::readPng(o.session.screenshotFile, error);
    EXPECT_EQ(img.width, 64);
    EXPECT_EQ(img.height, 40);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("F12 "));
    EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("F13 ")));
}

TEST(Window, AScreenshotThatCannotBeWrittenFailsNamingTheFile) {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.session.screenshotFrame = 2;
    o.session.screenshotFile = dir.path() / "missing-folder" / "shot.png";
    o.session.windowConfig.width = 32;
    o.session.windowConfig.height = 32;
    std::ostringstream out, err;
    EXPECT_EQ(pondrage::runPlay(o, out, err), 1);
    EXPECT_THAT(err.str(), ::testing::HasSubstr("missing-folder/shot.png"));
}

// The picture's bytes once sat in the stream's buffer past the last check, so a full disk
// exited 0 with no picture and no word.
TEST(Window, AScreenshotOnAFullDiskFailsWithOneLine) {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.session.screenshotFrame = 2;
    o.session.screenshotFile = dir.path() / "shot.png";
    o.session.windowConfig.width = 16;
    o.session.windowConfig.height = 16;
    std::ostringstream out, err;
    int status = 0;
    {
        test_support::SmallDisk disk(40); // less than any 16x16 picture
        status = pondrage::runPlay(o, out, err);
    }
    EXPECT_EQ(status, 1);
    // The disk is full for the preferences and analytics too; each loss is told on its line.
    EXPECT_THAT(err.str(), ::testing::HasSubstr("play: cannot write " +
                                                o.session.screenshotFile.string() + ": "));
}

// A pipe at --out would block the game once the picture was taken: it is refused before the run.
TEST(Window, AScreenshotToAPipeIsRefusedBeforeTheRun) {
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.session.screenshotFrame = 2;
    o.session.screenshotFile = dir.path() / "shot.png";
    ASSERT_EQ(::mkfifo(o.session.screenshotFile.c_str(), 0600), 0);
    std::ostringstream out, err;
    EXPECT_EQ(pondrage::runPlay(o, out, err), 2);
    EXPECT_EQ(err.str(), "play: cannot write the picture " + o.session.screenshotFile.string() +
                             ": it is not a regular file (a pipe, a device or a socket)\n");
    EXPECT_EQ(out.str(), ""); // no frame ran
}

} // namespace
