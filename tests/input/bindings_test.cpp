// Keyboard and gamepad bindings: reading the binding files, and turning keys and sticks into the
// on-screen inputs the game reads.
#include "engine/input/bindings.h"
#include "engine/render/window_platform.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using engine::BindingAction;
using engine::BindingTable;
using engine::InputMapper;
using Kind = engine::BindingAction::Kind;

namespace {

// Checks how binding text becomes a table of inputs and actions, how the mapper turns key and
// stick events into calls on a controls sink, and how input contexts take inputs away from the
// bindings. Reading collects its problems as strings instead of failing, and a line with a problem
// leaves the table as it was. The recording sink writes each call down as a line, so the mapper
// tests compare whole sequences, order included. Its take() also empties the record, so each
// comparison covers only what was sent since the last one. This helper parses text and drops the
// problems unless a list is passed in.
BindingTable table(const std::string& text, std::vector<std::string>* problems = nullptr) {
    BindingTable t;
    std::istringstream in(text);
    std::vector<std::string> p;
    t.read(in, "bindings.txt", problems ? *problems : p);
    return t;
}

// Stands in for the game's controls and acts on nothing. Axis values go through a stream, which
// prints them in short form: 0.5 gives "axis Horizontal 0.5" and -1 gives "axis Horizontal -1".
class Lines : public engine::ControlsSink {
public:
    std::vector<std::string> lines;
    std::set<std::string> refusedDowns; ///< controls whose finger cannot go down
    void setAxis(const std::string& n, float v) override {
        std::ostringstream s;
        s << "axis " << n << " " << v;
        lines.push_back(s.str());
    }
    void hold(const std::string& b) override { lines.push_back("hold " + b); }
    void release(const std::string& b) override { lines.push_back("release " + b); }
    bool press(const std::string& p) override {
        lines.push_back("press " + p);
        return true;
    }
    // The attempt is recorded even when it is refused, so a test can tell a refused down from one
    // that was never sent.
    bool down(const std::string& p) override {
        lines.push_back("down " + p);
        return refusedDowns.count(p) == 0;
    }
    bool up(const std::string& p) override {
        lines.push_back("up " + p);
        return true;
    }
    void back() override { lines.push_back("back"); }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

using Strings = std::vector<std::string>;

} // namespace

TEST(BindingFile, ReadsInputsAndTheirActions) {
    // Besides the plain forms the text has a comment line, a comment after the actions, two
    // actions on one line and runs of spaces inside a key's name; "key   Left    Shift" has to be
    // found as "key Left Shift".
    const BindingTable t = table("# comment\n"
                                 "key Left = hold Left, axis Horizontal -1 # steer\n"
                                 "key   Left    Shift = control Canvas/Controls/Run\n"
                                 "pad lefty = axis Vertical -1, hold Gas -\n"
                                 "key Escape = back\n");
    // find() gives null for an input without a binding, so this is asserted before the result is
    // dereferenced.
    ASSERT_NE(t.find("key Left"), nullptr);
    EXPECT_EQ(*t.find("key Left"), (std::vector<BindingAction>{{Kind::Hold, "Left", 1.0f},
                                                               {Kind::Axis, "Horizontal", -1.0f}}));
    ASSERT_NE(t.find("key Left Shift"), nullptr);
    EXPECT_EQ(t.find("key Left Shift")->front().kind, Kind::Control);
    // The "-" after a hold is stored as the value -1, where a plain hold stores 1. On a stick it
    // picks the half of the travel that holds the button.
    EXPECT_EQ(t.find("pad lefty")->back(), (BindingAction{Kind::Hold, "Gas", -1.0f}));
    EXPECT_EQ(t.find("key Escape")->front().kind, Kind::Back);
}

TEST(BindingFile, ThePlayersFileReplacesOnlyTheInputsItNames) {
    test_support::TempDir dir;
    BindingTable t = table("key Up = hold Gas\nkey Down = hold Brake\n");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is read.
    std::ofstream(dir.path() / "bindings.txt") << "key Up = hold Boost\nkey Up = axis Vertical 1\n";
    std::vector<std::string> problems;
    // Reading into a filled table replaces input by input. The first line for key Up drops the
    // default Gas, the second adds to the first, and key Down, which the file does not name, keeps
    // Brake.
    t.readFile(dir.path() / "bindings.txt", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(*t.find("key Up"), (std::vector<BindingAction>{{Kind::Hold, "Boost", 1.0f},
                                                             {Kind::Axis, "Vertical", 1.0f}}))
        << "two lines for one input in one file add up";
    EXPECT_EQ(t.find("key Down")->front().name, "Brake");
    t.readFile(dir.path() / "missing.txt", problems);
    EXPECT_TRUE(problems.empty()) << "no file of one's own is no problem";
}

namespace {

struct BadLine {
    const char* name;
    const char* line;
    const char* why; ///< part of the message
};

class BadBindingLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadBindingLines, AreReportedWithTheirLineAndTheDefaultStays) {
    BindingTable t = table("key Up = hold Gas\n");
    std::istringstream in(std::string("# mine\n\n") + GetParam().line + "\n");
    std::vector<std::string> problems;
    t.read(in, "bindings.txt", problems);
    ASSERT_EQ(problems.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(problems[0].rfind("bindings.txt:3: ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(GetParam().why), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("the default is kept"), std::string::npos);
    // A bad line is dropped whole: "hold Boost, fly" has one good action, yet key Up keeps Gas and
    // gains no Boost.
    EXPECT_EQ(*t.find("key Up"), (std::vector<BindingAction>{{Kind::Hold, "Gas", 1.0f}}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BadBindingLines,
    ::testing::Values(BadLine{"NoEquals", "key Up hold Boost", "INPUT = ACTION"},
                      BadLine{"UnknownDevice", "mouse Up = hold Boost", "key NAME"},
                      BadLine{"NoInputName", "key = hold Boost", "key NAME"},
                      BadLine{"UnknownAction", "key Up = jump", "unknown action \"jump\""},
                      BadLine{"AxisWithoutNumber", "key Up = axis Vertical", "axis takes"},
                      BadLine{"AxisWithText", "key Up = axis Vertical fast", "axis takes"},
                      BadLine{"HoldWrongDirection", "key Up = hold Gas up", "hold takes"},
                      BadLine{"PressWithoutPath", "key Up = press", "press takes"},
                      BadLine{"BackWithArgument", "key Up = back now", "back takes nothing"},
                      BadLine{"OneBadActionSpoilsTheLine", "key Up = hold Boost, fly",
                              "unknown action"},
                      BadLine{"EmptyAction", "key Up = hold Boost,", "an empty action"}),
    [](const auto& info) { return std::string(info.param.name); });

class Mapper : public ::testing::Test {
protected:
    // Left and A carry the same actions, so two keys can share one button and one axis. The
    // stick's lefty drives an axis and two pedals at once, one pedal for each half of its travel.
    BindingTable t = table("key Left = hold Left, axis Horizontal -1\n"
                           "key A = hold Left, axis Horizontal -1\n"
                           "key Right = hold Right, axis Horizontal 1\n"
                           "key P = press Canvas/Pause\n"
                           "key Space = control Canvas/Flap\n"
                           "key Escape = back\n"
                           "pad leftx = axis Horizontal 1\n"
                           "pad lefty = axis Vertical -1, hold Gas -, hold Brake +\n");
    Lines sink;
    // Declared last because members are built in order and the mapper is handed both the table and
    // the sink.
    InputMapper map{t, sink};
};

} // namespace

TEST_F(Mapper, KeysOnOneAxisAddUpAndAButtonHeldByTwoKeysWaitsForTheLast) {
    map.button("key Left", true);
    EXPECT_EQ(sink.take(), (Strings{"hold Left", "axis Horizontal -1"}));
    map.button("key A", true);
    EXPECT_EQ(sink.take(), Strings{}) << "still -1: nothing new to send";
    map.button("key Right", true);
    EXPECT_EQ(sink.take(), (Strings{"hold Right"})) << "-1 -1 +1 is still -1: nothing to send";
    map.button("key Left", false);
    map.button("key A", false);
    // Without Left, A's -1 and Right's +1 add up to 0, but A still holds the button. A's release
    // lets the button go, and Right alone leaves the axis at 1.
    EXPECT_EQ(sink.take(), (Strings{"axis Horizontal 0", "release Left", "axis Horizontal 1"}));
}

// An up without a down before it is ignored, and further downs of a key already held count as
// repeats, so three downs of P give one press.
TEST_F(Mapper, KeyRepeatsAndStrayUpsChangeNothing) {
    map.button("key Left", false);
    map.button("key P", true);
    map.button("key P", true);
    map.button("key P", true);
    EXPECT_EQ(sink.take(), (Strings{"press Canvas/Pause"}));
}

// A control follows the key both ways, while back is sent as the key goes down and has nothing to
// send when it comes up.
TEST_F(Mapper, HeldControlsGoDownAndUpWithTheKey) {
    map.button("key Space", true);
    map.button("key Space", false);
    map.button("key Escape", true);
    map.button("key Escape", false);
    EXPECT_EQ(sink.take(), (Strings{"down Canvas/Flap", "up Canvas/Flap", "back"}));
}

TEST_F(Mapper, AButtonThatCannotBePressedIsLeftAlone) {
    // The check is asked with the control's path before anything is sent: the refused press never
    // reaches the sink, and the other control works as usual.
    map.setPressable([](const std::string& path) { return path != "Canvas/Pause"; });
    map.button("key P", true);
    map.button("key Space", true);
    EXPECT_EQ(sink.take(), (Strings{"down Canvas/Flap"}));
}

TEST_F(Mapper, AKeyWhoseControlDidNotGoDownLetsGoSilently) {
    // Refused before it reached the control (hidden), or by the control itself.
    map.setPressable([](const std::string& path) { return path != "Canvas/Flap"; });
    // With the check refusing the path, the sink hears no down, and so no up either.
    map.button("key Space", true);
    map.button("key Space", false);
    EXPECT_EQ(sink.take(), Strings{});
    // An empty function takes the check away, so the refusal now comes from the sink. The down is
    // recorded there, but no up may follow a down that was not accepted.
    map.setPressable({});
    sink.refusedDowns.insert("Canvas/Flap");
    map.button("key Space", true);
    map.button("key Space", false);
    EXPECT_EQ(sink.take(), (Strings{"down Canvas/Flap"}));
    // Shown again, the next press goes down and up as ever.
    sink.refusedDowns.clear();
    map.button("key Space", true);
    map.button("key Space", false);
    EXPECT_EQ(sink.take(), (Strings{"down Canvas/Flap", "up Canvas/Flap"}));
}

TEST_F(Mapper, StickGivesAxesPastItsDeadZoneAndPedalsPastHalfWay) {
    map.axis("pad leftx", 0.1f);
    EXPECT_EQ(sink.take(), Strings{}) << "inside the dead zone";
    // Past the dead zone the value is passed on as it is: 0.5 stays 0.5 and is not rescaled from
    // the edge of the zone. Vertical is bound with -1, so -0.3 on the stick gives 0.3.
    map.axis("pad leftx", 0.5f);
    map.axis("pad lefty", -0.3f); // a little forward: throttle, no pedal
    EXPECT_EQ(sink.take(), (Strings{"axis Horizontal 0.5", "axis Vertical 0.3"}));
    map.axis("pad lefty", -0.9f);
    EXPECT_EQ(sink.take(), (Strings{"hold Gas", "axis Vertical 0.9"}));
    // The pedal being left is released before the other one is held, so the two are not down
    // together even when one event crosses the whole middle.
    map.axis("pad lefty", 0.8f); // straight through to reverse
    EXPECT_EQ(sink.take(), (Strings{"release Gas", "hold Brake", "axis Vertical -0.8"}));
    // A value back inside the dead zone counts as 0, so the axis is sent as 0 and not as -0.05.
    map.axis("pad lefty", 0.05f);
    EXPECT_EQ(sink.take(), (Strings{"release Brake", "axis Vertical 0"}));
}

TEST_F(Mapper, LettingGoOfAPadReleasesOnlyItsInputs) {
    map.button("key Left", true);
    map.axis("pad lefty", -1.0f);
    sink.take();
    // The argument is matched against the start of the input names: "pad " takes in pad lefty and
    // leaves key Left held. Without an argument everything still held is let go.
    map.releaseAll("pad ");
    EXPECT_EQ(sink.take(), (Strings{"release Gas", "axis Vertical 0"}));
    map.releaseAll();
    EXPECT_EQ(sink.take(), (Strings{"release Left", "axis Horizontal 0"}));
}

TEST_F(Mapper, InputsLetGoAndPressedAgainActAsTheFirstTime) {
    // Round after round of the same keys, a control and the stick, as a level's play goes: each
    // round says what the first said, and letting go of everything after a round lets go of
    // nothing more (what was let go stays let go).
    Strings first;
    for (int round = 0; round < 3; ++round) {
        map.button("key Left", true);
        map.button("key Space", true);
        map.axis("pad lefty", -1.0f);
        map.button("key Left", false);
        map.button("key Space", false);
        map.axis("pad lefty", 0.0f);
        map.releaseAll();
        const Strings said = sink.take();
        if (round == 0)
            first = said;
        else
            EXPECT_EQ(said, first) << "round " << round;
    }
    // Pins down the first round itself, as three equal rounds could also be equally wrong.
    EXPECT_EQ(first, (Strings{"hold Left", "axis Horizontal -1", "down Canvas/Flap", "hold Gas",
                              "axis Vertical 1", "release Left", "axis Horizontal 0",
                              "up Canvas/Flap", "release Gas", "axis Vertical 0"}));
}

TEST(DefaultBindings, TheGamesFileReadsCleanly) {
    BindingTable t;
    std::vector<std::string> problems;
    t.readFile(std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt", problems);
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const char* input : {"key Up", "key Left", "key Space", "key Left Shift", "key H", "key P",
                              "key Escape", "pad leftx", "pad righttrigger", "pad a"})
        EXPECT_NE(t.find(input), nullptr) << input;
}

TEST(UserBindingsFile, FollowsTheXdgConfigFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The values are copied because setenv may invalidate what getenv returned; afterwards the
    // pointer is only tested for null.
    const std::string keep = saved ? saved : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(engine::userBindingsFile(), "/tmp/cfg/pondrage/bindings.txt");
    ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // ignored, as the rules ask
    ::setenv("HOME", "/home/goose", 1);
    // With a relative folder skipped, the path is built from .config under HOME.
    EXPECT_EQ(engine::userBindingsFile(), "/home/goose/.config/pondrage/bindings.txt");
    ::setenv("HOME", home.c_str(), 1);
    // A variable that was not set is removed again instead of being left behind as an empty one,
    // so later tests see the environment as it was.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

namespace {

const std::filesystem::path kGameBindings =
    std::filesystem::path(PONDRAGE_CONTENT_DIR) / "bindings.txt";

/// The game's own bindings, then a player's file of `text`, checked as the game checks them.
struct PlayersFile {
    // The body runs once all members exist, so the temporary folder is there when file() asks for
    // its path.
    explicit PlayersFile(const std::string& text) {
        // Binary mode writes the bytes as given, which the test with carriage returns and control
        // bytes relies on.
        std::ofstream(file(), std::ios::binary) << text;
        engine::readBindings(table, kGameBindings, file(), engine::deviceInputName, problems);
    }
    std::filesystem::path file() const { return dir.path() / "bindings.txt"; }
    test_support::TempDir dir{"pondrage_bindings"};
    BindingTable table;
    std::vector<std::string> problems;
};

// Here why is everything between the line number and the closing words, and it is compared
// exactly, where BadLine matches only a part.
struct Misspelt {
    const char* name;
    const char* line;
    const char* why;
};

class MisspeltBindings : public ::testing::TestWithParam<Misspelt> {};

// A misspelt name used to bind nothing silently, and "key Up = hold Gass" unbound Up.
TEST_P(MisspeltBindings, AreReportedWithTheirLineAndTheDefaultStays) {
    PlayersFile mine(std::string("# mine\n") + GetParam().line + "\n");
    BindingTable defaults;
    std::vector<std::string> none;
    defaults.readFile(kGameBindings, none);
    ASSERT_EQ(mine.problems.size(), 1u);
    EXPECT_EQ(mine.problems[0],
              mine.file().string() + ":2: " + GetParam().why + "; the default is kept");
    // Whole tables are compared, so a bad line that ended up under some other input would show as
    // well.
    EXPECT_EQ(mine.table.all(), defaults.all());
}

// The names listed in these messages are part of what is expected, so a change to the game's
// buttons or axes has to be followed here. The Axis row also has a good action, which must be
// dropped along with the bad one.
INSTANTIATE_TEST_SUITE_P(
    Lines, MisspeltBindings,
    ::testing::Values(
        Misspelt{"Key", "key Spcae = control Canvas/Controls/Flap",
                 "no key is called \"Spcae\" (keys are named as SDL names them: \"Up\", \"W\", "
                 "\"Left Shift\")"},
        Misspelt{"PadInput", "pad bogus = hold Gas",
                 "no pad input is called \"bogus\" (pad inputs: \"a\", \"start\", \"dpleft\", "
                 "\"leftx\", \"righttrigger\")"},
        Misspelt{"Button", "key Up = hold Gass",
                 "no button \"Gass\" to hold (there are Brake, Gas, Left, Right)"},
        Misspelt{"Axis", "key Up = hold Gas, axis Vertcal 1",
                 "no axis \"Vertcal\" (there are Horizontal, SprayAim, SteeringWheel, Tilt, "
                 "Vertical)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(PlayersBindings, TakeTheDevicesSpellingOfANameInAnyCase) {
    // Each line differs from the device's spelling only in case: "up" for "Up", "A" for "a" and
    // "w" for "W".
    PlayersFile mine("key up = hold Brake\npad A = hold Gas\nkey w = hold Brake\n");
    EXPECT_TRUE(mine.problems.empty()) << mine.problems.front();
    EXPECT_EQ(mine.table.find("key Up")->front().name, "Brake");
    EXPECT_EQ(mine.table.find("pad a")->front().name, "Gas");
    EXPECT_EQ(mine.table.find("key W")->front().name, "Brake");
    // Lookup itself does mind case. The name is changed to the device's spelling before it is
    // stored, so the line replaces the default for key Up instead of standing beside it as a
    // second entry.
    EXPECT_EQ(mine.table.find("key up"), nullptr);
}

TEST(PlayersBindings, RawBytesReachTheTraceEscaped) {
    PlayersFile mine("key \x1b[31mUp\a = hold Gas\r\nkey Up = \x07ju\rmp\n");
    ASSERT_EQ(mine.problems.size(), 2u);
    // No byte below 0x20 and no 0x7f may be left in a message. The cast to unsigned keeps bytes
    // from 0x80 up from comparing as negative numbers where char is signed.
    for (const std::string& p : mine.problems)
        for (char c : p)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << p;
    EXPECT_NE(mine.problems[0].find("\\x1b[31mUp\\x07"), std::string::npos) << mine.problems[0];
    // The carriage return inside the word counts as white space, so the action's name ends at "ju"
    // and only that much is quoted.
    EXPECT_NE(mine.problems[1].find("unknown action \"\\x07ju\""), std::string::npos)
        << mine.problems[1];
}

TEST(PlayersBindings, AFileOfJunkIsAFewLinesOfWarning) {
    std::string junk;
    for (int i = 0; i < 1000; ++i)
        junk += "junk line " + std::to_string(i) + "\n";
    PlayersFile mine(junk);
    // The list is capped, with one entry more for the rest: of 1000 bad lines the first 20 are
    // reported singly and the last entry counts the other 980.
    ASSERT_EQ(mine.problems.size(), engine::kMaxBindingProblems + 1);
    EXPECT_EQ(mine.problems[0].rfind(mine.file().string() + ":1: ", 0), 0u) << mine.problems[0];
    EXPECT_EQ(mine.problems.back(),
              mine.file().string() + ": ... and 980 more lines that cannot be read");
}

// Only a regular file of bounded size is read: a pipe once blocked the game before its first
// frame, a link to /dev/zero grew without end, a folder was passed over without a word.
TEST(PlayersBindings, AnythingButABoundedRegularFileIsReportedAndTheDefaultsStay) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    test_support::TempDir dir("pondrage_bindings");
    const auto pipe = dir.path() / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink(pipe, dir.path() / "link-to-pipe.txt");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.txt");
    std::filesystem::create_directory(dir.path() / "folder.txt");
    {
        // The block ends the stream's life, so the whole file is written out before it is read. It
        // is one byte over the limit, hence 1048577 against 1048576 in the message.
        std::ofstream big(dir.path() / "big.txt", std::ios::binary);
        big << std::string(engine::kMaxBindingFileBytes + 1, '#');
    }
    // A link is judged by what it leads to, so the links to the pipe and to /dev/zero give the
    // same message as the pipe itself.
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"pipe.txt", "is not a regular file (a pipe or a device)"},
        {"link-to-pipe.txt", "is not a regular file (a pipe or a device)"},
        {"zero.txt", "is not a regular file (a pipe or a device)"},
        {"folder.txt", "is a folder, not a file"},
        {"big.txt", "is 1048577 bytes, more than the 1048576 a bindings file may have"},
    };
    BindingTable defaults;
    std::vector<std::string> none;
    defaults.readFile(kGameBindings, none);
    for (const auto& c : cases) {
        const auto file = dir.path() / c.file;
        BindingTable t;
        std::vector<std::string> problems;
        // The read runs on a thread of its own, so one that does not return is noticed after 10 s
        // instead of hanging the test.
        auto read = std::async(std::launch::async, [&] {
            engine::readBindings(t, kGameBindings, file, engine::deviceInputName, problems);
        });
        // The future's destructor waits for its thread, so a stuck read has to be freed before the
        // loop may go on to the next case.
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Waiting on the pipe: give it an end, so the test fails rather than hangs.
            while (read.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
                // A non-blocking open for writing fails while nobody has the pipe open for
                // reading, hence the check and the retry. Once it succeeds, closing it again gives
                // the waiting reader its end of file.
                const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            ADD_FAILURE() << "waited on " << c.file;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << c.file;
        EXPECT_EQ(problems[0], file.string() + ": " + c.why + "; the defaults are used");
        EXPECT_EQ(t.all(), defaults.all()) << c.file;
    }
}

TEST(DefaultBindings, NameOnlyInputsTheDevicesHave) {
    BindingTable t;
    std::vector<std::string> problems;
    // The empty path means there is no player's file, so only the game's own lines go through the
    // check of the device names.
    engine::readBindings(t, kGameBindings, {}, engine::deviceInputName, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    BindingTable unchecked;
    unchecked.readFile(kGameBindings, problems);
    EXPECT_EQ(t.all(), unchecked.all()); // every line kept, under the devices' own spelling
}

namespace {

/// A context over the gameplay's bindings, with what it heard as "input value" lines.
engine::InputContext claiming(std::vector<std::string> claims, Strings* heard = nullptr,
                              bool all = false) {
    engine::InputContext c;
    c.name = "over";
    c.claims = std::move(claims);
    c.claimsAll = all;
    // Without a list to fill, onInput stays empty; the context still claims its inputs, but
    // nothing hears them.
    if (heard)
        c.onInput = [heard](const std::string& input, float value) {
            std::ostringstream s;
            s << input << " " << value;
            heard->push_back(s.str());
        };
    return c;
}

} // namespace

TEST_F(Mapper, AClaimedInputGoesToItsContextAndNotToTheBindings) {
    engine::InputContexts contexts;
    map.setContexts(&contexts);
    Strings heard;
    const auto id = contexts.push(claiming({"key Left", "pad leftx"}, &heard));
    map.button("key Left", true);
    map.button("key Right", true);
    map.axis("pad leftx", 0.7f);
    // Left's -1 is missing from the sum because the key was claimed, so Right alone takes the axis
    // to 1. Nothing is sent for the stick either.
    EXPECT_EQ(sink.take(), (Strings{"hold Right", "axis Horizontal 1"}));
    map.button("key Left", false);
    map.axis("pad leftx", 0.0f);
    // The context gets the input's own value, 1 and 0 for a key and the position for a stick, and
    // hears the letting go as well.
    EXPECT_EQ(heard, (Strings{"key Left 1", "pad leftx 0.7", "key Left 0", "pad leftx 0"}));
    EXPECT_EQ(sink.take(), Strings{}) << "the bindings never held what was claimed";
    // Gone again: the bindings have the input back.
    contexts.remove(id);
    // Right is still down from before, so Left's -1 now brings the axis from 1 to 0.
    map.button("key Left", true);
    EXPECT_EQ(sink.take(), (Strings{"hold Left", "axis Horizontal 0"}));
}

TEST_F(Mapper, WhatWasHeldBeforeAContextClaimedItIsStillLetGo) {
    engine::InputContexts contexts;
    map.setContexts(&contexts);
    map.button("key Left", true);
    map.axis("pad lefty", -1.0f);
    sink.take();
    contexts.push(claiming({}, nullptr, true));
    // The up goes to the bindings although the key is claimed by now, because they had the down;
    // otherwise Left would stay held for as long as the context is there.
    map.button("key Left", false);
    map.axis("pad lefty", -1.0f); // still pushed, now claimed: the pedal lets go
    map.button("key P", true);
    // There is no press for P: a key that first goes down under the claim does not reach the
    // bindings.
    EXPECT_EQ(sink.take(),
              (Strings{"release Left", "axis Horizontal 0", "release Gas", "axis Vertical 0"}));
}

TEST(InputContexts, TheTopmostClaimantHasTheInputAndAnyMayGoFirst) {
    engine::InputContexts contexts;
    EXPECT_EQ(contexts.claimant("key Up"), nullptr);
    const auto camera = contexts.push(claiming({"key Up", "key Down"}));
    const auto panel = contexts.push(claiming({"key Down"}));
    contexts.push(claiming({"key Return"}));
    ASSERT_NE(contexts.claimant("key Down"), nullptr);
    // Both contexts carry the same name, so they are told apart by their claims. Down is claimed
    // by both and goes to the one pushed later, while Up falls through to the camera.
    EXPECT_EQ(contexts.claimant("key Down")->claims, (Strings{"key Down"}));
    EXPECT_EQ(contexts.claimant("key Up")->claims, (Strings{"key Up", "key Down"}));
    EXPECT_EQ(contexts.claimant("key W"), nullptr);
    // The camera goes while the panel stays open over it.
    contexts.remove(camera);
    EXPECT_EQ(contexts.claimant("key Up"), nullptr);
    EXPECT_EQ(contexts.claimant("key Down")->claims, (Strings{"key Down"}));
    contexts.remove(panel);
    contexts.remove(panel); // twice is fine
    // Only the context for key Return is left, so the second remove of the panel took nothing else
    // off the stack.
    EXPECT_EQ(contexts.stack().size(), 1u);
    EXPECT_EQ(contexts.claimant("key Down"), nullptr);
}

TEST_F(Mapper, AContextMayTakeItselfOffAsItHearsAnInput) {
    engine::InputContexts contexts;
    map.setContexts(&contexts);
    engine::InputContextId id{};
    engine::InputContext once = claiming({"key P"});
    int heard = 0;
    // The callback takes id by reference because push() returns it only after the callback has
    // been moved into the context.
    once.onInput = [&](const std::string&, float) {
        ++heard;
        // This runs while the mapper is still handing the input over, so the hand-over has to
        // survive its context leaving the stack.
        contexts.remove(id);
    };
    id = contexts.push(std::move(once));
    map.button("key P", true);
    EXPECT_EQ(heard, 1);
    // The input stays claimed although its claimant is gone by now: P must not fall through and
    // press Pause as well.
    EXPECT_EQ(sink.take(), Strings{});
    EXPECT_TRUE(contexts.empty());
}
