// What a run is handed and what it is asked to write: only regular files are read as scripts and
// replays, and a run that could not write its recording, trace, analytics, preferences or sound
// ends non-zero with a line naming the file.

#include "play_fixture.h"
#include "tests/support/small_disk.h"
#include "tests/support/web_skip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace play_test;
using pondrage::PlayOptions;

namespace {

// Runs the whole game in process with one input or output path that cannot serve, then checks the
// exit status and both output streams. Status 2 with an empty trace means the run was refused
// before it began. Status 1 means it started and something could not be written. The kinds of bad
// input form a table of names and maker functions, shared by the script and replay tests. Paths
// come from the fixture's own folder, so what one test makes does not reach another.
struct NotAFile {
    const char* name;
    bool (*make)(const std::filesystem::path&);
};

bool makeFolder(const std::filesystem::path& p) {
    return std::filesystem::create_directory(p);
}
// Opening a pipe for reading normally waits for a writer, so a run that opened this one would hang
// rather than fail.
bool makeFifo(const std::filesystem::path& p) {
    return ::mkfifo(p.c_str(), 0644) == 0;
}
// Our own node with the numbers of the zero device: endless input without a newline.
bool makeZeroDevice(const std::filesystem::path& p) {
    // Making a device node usually needs privileges. An ordinary user gets false here, which the
    // tests turn into a skip.
    return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
}

// PlayRun brings the folder and run(), the parameter interface brings GetParam(), so both tests
// below run once for each kind.
class PlayInputNotAFile : public PlayRun, public ::testing::WithParamInterface<NotAFile> {};

// A stream whose every write fails, as standard output on a full disk does.
struct FullDisk : std::streambuf {
    // No buffer is ever set, so single characters come straight here, and the eof result makes the
    // ostream on top go bad.
    int_type overflow(int_type) override { return traits_type::eof(); }
    // Reports that none of the characters were taken, which the ostream treats as a failed write.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

} // namespace

TEST_P(PlayInputNotAFile, AsScriptIsRefusedBeforeTheRun) {
    // A folder can be made everywhere, so only the other two kinds may skip, each with its own
    // reason.
    if (GetParam().make != makeFolder)
        PONDRAGE_SKIP_ON_WEB(GetParam().make == makeFifo ? test_support::kNoFifos
                                                         : test_support::kNoDevices);
    const auto node = path("input");
    if (!GetParam().make(node)) GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
    PlayOptions o = options();
    o.script = node;
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read script " + node.string() + ": it is not a regular file"),
              std::string::npos)
        << r.err;
    // The trace goes to this stream, so an empty one shows that no frame was played.
    EXPECT_TRUE(r.out.empty()) << r.out;
}

TEST_P(PlayInputNotAFile, AsReplayIsRefusedBeforeTheRun) {
    if (GetParam().make != makeFolder)
        PONDRAGE_SKIP_ON_WEB(GetParam().make == makeFifo ? test_support::kNoFifos
                                                         : test_support::kNoDevices);
    const auto node = path("input");
    if (!GetParam().make(node)) GTEST_SKIP() << "cannot make a " << GetParam().name << " here";
    PlayOptions o = options();
    o.replay = node;
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 2);
    // Unlike the script test, this pins only the reason and not the path.
    EXPECT_NE(r.err.find("refused: it is not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// The kind's name ends the test's name, where only letters, digits and underscores are allowed,
// hence zero_device.
INSTANTIATE_TEST_SUITE_P(Kinds, PlayInputNotAFile,
                         ::testing::Values(NotAFile{"folder", makeFolder},
                                           NotAFile{"fifo", makeFifo},
                                           NotAFile{"zero_device", makeZeroDevice}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayRun, RunLengthsNoClockCanCountAreRefused) {
    // NaN compares false with everything, so a plain "below 0 or above 86400" test would let it
    // through. 1e20 is beyond a 64-bit integer, and 86400.5 is just half a second over the limit.
    for (const double seconds : {std::nan(""), double(INFINITY), 1e20, 86400.5, -1.0}) {
        SCOPED_TRACE(seconds);
        PlayOptions o = options();
        o.idleSeconds = seconds;
        const RunResult r = run(o);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--seconds takes a number of seconds from 0 to 86400"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(PlayRun, RecordingToAFolderIsRefusedBeforeTheRun) {
    std::filesystem::create_directory(path("rec"));
    PlayOptions o = options();
    // Keeps the test short even if the refusal stops working and the run starts.
    o.idleSeconds = 0.1;
    o.record = path("rec");
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the replay file " + path("rec").string()), std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
    // The refusal must not remove or replace what already has the name.
    EXPECT_TRUE(std::filesystem::is_directory(path("rec")));
}

// A pipe would block the run at its end until something read it; a device would swallow the
// recording. Neither is opened: the run is refused before it starts.
TEST_F(PlayRun, RecordingToAPipeOrADeviceIsRefusedBeforeTheRun) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    // The links check that the type is judged on the target, since a link's own name says nothing
    // about what it leads to.
    std::filesystem::create_symlink(path("pipe"), path("link-to-pipe"));
    std::filesystem::create_symlink("/dev/null", path("link-to-null"));
    for (const char* name : {"pipe", "link-to-pipe", "link-to-null"}) {
        PlayOptions o = options();
        o.idleSeconds = 0.1;
        o.record = path(name);
        const RunResult r = run(o);
        EXPECT_EQ(r.status, 2) << name;
        // Compares the whole text, so a second line would fail too, and the path named must be the
        // link as given, not its target.
        EXPECT_EQ(r.err, "play: cannot write the replay file " + path(name).string() +
                             ": it is not a regular file (a pipe, a device or a socket)\n");
        EXPECT_TRUE(r.out.empty()) << name;
    }
}

TEST_F(PlayRun, RecordingThatCannotBeWrittenEndsWithOne) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFileSizeLimit);
    // A disk that is full once the recording is written: the file opens, its writes fail.
    const auto full = path("full.replay");
    PlayOptions o = options();
    o.idleSeconds = 0.1;
    o.record = full;
    RunResult r;
    {
        // The inner block ends the small disk before the checks, while r, declared outside, keeps
        // the result.
        test_support::SmallDisk disk(16);
        r = run(o);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the replay file " + full.string()), std::string::npos)
        << r.err;
}

TEST_F(PlayRun, TraceThatCannotBeWrittenEndsWithOne) {
    PlayOptions o = options();
    o.idleSeconds = 0.1;
    // The ostream only points at this buffer, so it must be declared first and outlive it.
    FullDisk disk;
    std::ostream out(&disk);
    std::ostringstream err;
    // Calls runPlay directly because run() always supplies string streams, which would take the
    // trace.
    EXPECT_EQ(pondrage::runPlay(o, out, err), 1);
    EXPECT_NE(err.str().find("the trace could not be written to standard output"),
              std::string::npos)
        << err.str();
}

TEST_F(PlayRun, PreferencesThatCannotBeSavedEndWithOne) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    ASSERT_EQ(::mkfifo(path("prefs.fifo").c_str(), 0644), 0);
    PlayOptions o = options();
    o.session.prefsFile = path("prefs.fifo");
    o.level = 1;
    o.script = writeFile("level.script", "wait 1\nhits 2\nwait 6\nquit\n");
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the preferences could not be saved to " + path("prefs.fifo").string()),
              std::string::npos)
        << r.err;
    // The level still completed, and the pipe is still a pipe.
    EXPECT_NE(r.out.find("analytics LevelComplete_levelNumber_1"), std::string::npos);
    // A save that renamed a new file over this name would leave a regular file here.
    EXPECT_EQ(std::filesystem::status(path("prefs.fifo")).type(), std::filesystem::file_type::fifo);
}

TEST_F(PlayRun, DamagedPreferencesThatCannotBeMovedAsideAreKeptAndPlayGoesOn) {
    // The name leaves no room for a ".corrupt-N" copy beside it, for any user, root too.
    const std::filesystem::path prefs = path(std::string(245, 'p') + ".json");
    // Both braces are left open, so this cannot be parsed as JSON.
    const std::string damage = "{\"ints\":{\"unlockedLevels\":5";
    // The name is 245 + 5 = 250 bytes, within the usual limit of 255, so this write works. Adding
    // the 10 of ".corrupt-1" makes 260, which does not fit.
    writeFile(prefs.filename().string(), damage);
    PlayOptions o = options();
    o.session.prefsFile = prefs;
    o.level = 1;
    o.script = writeFile("level.script", "wait 1\nhits 2\nwait 6\nquit\n");
    const RunResult r = run(o);
    EXPECT_NE(r.out.find("could not move it aside"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("analytics LevelComplete_levelNumber_1"), std::string::npos)
        << "the level is played to its end";
    EXPECT_EQ(r.status, 1) << "the progress of the run was lost";
    EXPECT_NE(r.err.find("the preferences could not be saved to " + prefs.string()),
              std::string::npos)
        << r.err;
    std::ifstream in(prefs, std::ios::binary);
    // Byte for byte equality shows that neither the failed move nor the failed save touched the
    // player's data.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damage);
}

TEST_F(PlayRun, AnalyticsThatCannotBeWrittenEndWithOne) {
    std::filesystem::create_directory(path("events"));
    PlayOptions o = options();
    o.session.analyticsFile = path("events");
    o.level = 1;
    o.script = writeFile("level.script", "wait 1\nhits 2\nwait 6\nquit\n");
    const RunResult r = run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("analytics events could not be written to " + path("events").string()),
              std::string::npos)
        << r.err;
}

TEST_F(PlayRun, AnalyticsGoBesideTheGivenPreferences) {
    PlayOptions o = options();
    // options() always names an analytics file. Clearing it leaves the run to choose one, expected
    // as analytics.jsonl in the folder of the preferences.
    o.session.analyticsFile.reset();
    o.level = 1;
    o.script = writeFile("level.script", "wait 1\nhits 2\nwait 6\nquit\n");
    const RunResult r = run(o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile(path("analytics.jsonl")).find("LevelComplete_levelNumber_1"),
              std::string::npos);
}

namespace {

/// The samples of a mono 16-bit WAV file the game wrote (empty when it is not one).
std::vector<std::int16_t> wavSamples(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is tested first because compare() throws when its start lies past the end.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return {};
    // Samples are taken to start right after a 44-byte header: 1514 bytes give (1514 - 44) / 2 =
    // 735 samples. An odd last byte is dropped.
    std::vector<std::int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
}

} // namespace

TEST_F(PlayRun, TheSoundOfARunIsASixtiethOfASecondAFrameAndTheSameEveryTime) {
    PlayOptions o = options();
    o.level = 1;
    o.idleSeconds = 1.0;
    o.audioOut = path("a.wav");
    const RunResult first = run(o);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto a = wavSamples(path("a.wav"));
    const auto frames = parseTrace(first.out).back().frame;
    // 735 samples a frame at 60 frames a second make 44100 a second, so a trace ending at frame 60
    // needs exactly 44100 samples.
    EXPECT_EQ(a.size(), static_cast<std::size_t>(frames) * 735);
    // The level's music is playing.
    EXPECT_GT(*std::max_element(a.begin(), a.end()), 500);
    o.audioOut = path("b.wav");
    // Only the sound file changes. The preferences path stays the same, so this run starts from
    // whatever the first one left there.
    ASSERT_EQ(run(o).status, 0);
    EXPECT_EQ(wavSamples(path("b.wav")), a);
}

TEST_F(PlayRun, ASoundFileThatCannotBeWrittenIsToldBeforeOrAfterTheRun) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoDevices);
    std::filesystem::create_directory(path("folder.wav"));
    PlayOptions o = options();
    o.level = 1;
    o.idleSeconds = 0.1;
    o.audioOut = path("folder.wav");
    RunResult r = run(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the sound file " + path("folder.wav").string()),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty());
    const auto full = path("full");
    // On Linux this device opens normally but fails each write for lack of space, so the fault
    // shows only once sound is written, hence status 1. The folder half has already been checked
    // if this skips.
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here";
    o.audioOut = full;
    r = run(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write the sound file " + full.string()), std::string::npos)
        << r.err;
}
