// Frames for tests and bug reports: `--frames-out DIR --every N` writes a numbered picture every
// N frames of the fixed clock while the run goes on, the same pictures every run.

#include "app/play.h"
#include "engine/render/image.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Settings both tests share. The prefs and analytics files go in the caller's temporary folder, so
// that folder must outlive every run made with these options. The small 64 by 40 window sets the
// size of the pictures written.
pondrage::PlayOptions level1(const test_support::TempDir& dir) {
    pondrage::PlayOptions o;
    o.session.prefsFile = dir.path() / "prefs.json";
    o.session.analyticsFile = dir.path() / "analytics.jsonl";
    o.level = 1;
    o.quietUi = true;
    o.session.windowConfig.width = 64;
    o.session.windowConfig.height = 40;
    return o;
}

class Frames : public ::testing::Test {
protected:
    // SDL reads this variable when its video starts, so it has to be set before runPlay; the final
    // 1 replaces a value already in the environment.
    void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
};

TEST_F(Frames, AreWrittenEveryNFramesOfTheFixedClockTheSameEveryRun) {
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.idleSeconds = 1.0; // 60 frames
    o.session.framesDir = dir.path() / "frames";
    // With 60 frames this gives 60 / 20 = 3 pictures, numbered 20, 40 and 60: none for the start,
    // and the last frame is included.
    o.session.framesEvery = 20;
    std::ostringstream out, err;
    ASSERT_EQ(pondrage::runPlay(o, out, err), 0) << err.str();
    std::vector<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir.path() / "frames"))
        names.push_back(f.path().filename().string());
    // A directory iterator lists entries in no specified order, so the names are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame_000020.png", "frame_000040.png",
                                               "frame_000060.png"}));
    std::string error;
    const engine::RgbaImage last = engine::readPng(dir.path() / "frames/frame_000060.png", error);
    EXPECT_EQ(last.width, 64);
    EXPECT_EQ(last.height, 40);

    // Only the output folder changes; the second run reuses the prefs and analytics paths, and its
    // last picture must match exactly, with no tolerance.
    o.session.framesDir = dir.path() / "again";
    std::ostringstream out2, err2;
    ASSERT_EQ(pondrage::runPlay(o, out2, err2), 0) << err2.str();
    EXPECT_EQ(engine::readPng(dir.path() / "again/frame_000060.png", error).pixels, last.pixels);
}

TEST_F(Frames, IntoAFileIsRefusedBeforeTheRun) {
    test_support::TempDir dir;
    pondrage::PlayOptions o = level1(dir);
    o.idleSeconds = 0.1;
    o.session.framesDir = dir.path() / "taken";
    // The temporary stream closes at the end of this statement, so a regular file already holds
    // the path when runPlay starts.
    std::ofstream(*o.session.framesDir) << "not a folder";
    std::ostringstream out, err;
    EXPECT_EQ(pondrage::runPlay(o, out, err), 2);
    EXPECT_NE(err.str().find("cannot write frames into"), std::string::npos) << err.str();
    EXPECT_TRUE(out.str().empty());
}

} // namespace
