// `pondrage validate`: every problem of a content folder on its own line, naming the file and the
// field, then a summary line; status 1 when there is any.

#include "app/validate.h"
#include "tests/support/temp_content.h"
#include "tests/support/web_skip.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The `good` and `broken` folders under it are fixed samples; tests that need files of their own
// write them into a TempContent.
const std::filesystem::path kContent = std::filesystem::path(PONDRAGE_TEST_DATA) / "content";

using test_support::TempContent;

// std::getline gives no empty piece after a final newline, so the entries match the printed lines
// one to one. A missing final newline would therefore go unnoticed.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(Validate, PassesSoundContentWithASummaryLine) {
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate((kContent / "good").string(), out), 0);
    EXPECT_THAT(lines(out.str()), ElementsAre("validate: 2 scenes, 0 errors"));
}

TEST(Validate, PrintsEveryProblemOnItsOwnLineAndFails) {
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate((kContent / "broken").string(), out), 1);
    // ElementsAre fixes the order as well as the text: the two bad names in the table come first,
    // then the problems of Menu, Credits and Cut. A change that only reorders the checks fails
    // here too.
    EXPECT_THAT(
        lines(out.str()),
        ElementsAre(
            "scenes.json: /scenes/2: a scene name may not start with '.'",
            "scenes.json: /scenes/3: scene \"Menu\" is listed twice",
            "Menu.json: /objects/1/children/1/components/Label/text: expected string, got integer",
            "scenes.json: /scenes/1: scene \"Credits\" has no file scenes/Credits.json",
            "Cut.json: line 2, column 30 (byte 44): not valid JSON: syntax error while parsing "
            "object - unexpected end of input; expected '}'",
            "validate: 3 scenes, 5 errors"));
}

TEST(Validate, ReportsAMissingTable) {
    TempContent content("no_table");
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.dir().string(), out), 1);
    const auto got = lines(out.str());
    // Asserted, because got[0] and got[1] below need both lines to exist.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_THAT(got[0], HasSubstr("scenes.json: no such file"));
    EXPECT_EQ(got[1], "validate: 0 scenes, 1 error");
}

TEST(Validate, ChecksBindingsAgainstTheGamesOwnTypes) {
    TempContent content("binding");
    content.write("scenes.json", R"({"scenes": ["Menu"]})");
    // The target exists and Play is an operation it has, so the argument is the one thing wrong:
    // Play takes none and is given the int 1. Paths count from 0, which makes the second object
    // /objects/1.
    content.write("scenes/Menu.json", R"({"objects": [
        {"name": "Click", "components": {"AudioSource": {}}},
        {"name": "Play", "components": {"Button": {"bindings": [
            {"target": "Click#AudioSource", "op": "Play", "arg": 1}]}}}]})");
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.dir().string(), out), 1);
    EXPECT_THAT(lines(out.str()),
                ElementsAre("Menu.json: /objects/1/components/Button/bindings/0/arg: "
                            "AudioSource.Play takes none, not int",
                            "validate: 1 scene, 1 error"));
}

} // namespace

TEST(Validate, AnEmptyTableIsAnError) {
    TempContent content("empty_table");
    // The table is valid JSON of the right shape and only lacks a name, so this tests a rule about
    // content, unlike the missing file above.
    content.write("scenes.json", R"({"scenes": []})");
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.dir().string(), out), 1);
    EXPECT_THAT(lines(out.str()),
                ElementsAre("scenes.json: /scenes: the table names no scene; the first one listed "
                            "is the scene the game opens",
                            "validate: 0 scenes, 1 error"));
}

// Values no real object has load nowhere: each is a validator error at the field's path.
struct AbsurdValue {
    const char* name;
    const char* object; ///< the second object of the scene, beside a plain "Ground"
    // The whole first line of the output, compared exactly.
    const char* error;
};

class ValidateAbsurdValue : public ::testing::TestWithParam<AbsurdValue> {};

TEST_P(ValidateAbsurdValue, IsAnErrorWithTheFieldsPath) {
    TempContent content("absurd");
    content.write("scenes.json", R"({"scenes": ["Yard"]})");
    // The object under test comes second, so the expected paths start with /objects/1. Ground is
    // sound and gives no line of its own, so the single error must come from the value being
    // tried.
    content.write("scenes/Yard.json",
                  std::string(R"({"objects": [{"name": "Ground", "components": {"RigidBody": )"
                              R"({"isKinematic": true}}}, )") +
                      GetParam().object + "]}");
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.dir().string(), out), 1);
    EXPECT_THAT(lines(out.str()), ElementsAre(GetParam().error, "validate: 1 scene, 1 error"));
}

// Zero is treated in different ways: mass, box size and sphere radius must be more than 0, while
// drag and capsule height may be 0 and fail only below it. For scale it is 0 that is refused, and
// a negative one passes in the test below. JointOnItsOwnBody gives Door a RigidBody so that the
// reference finds its target, leaving only the fact that it joins the object to itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateAbsurdValue,
    ::testing::Values(
        AbsurdValue{"NegativeMass",
                    R"({"name": "Barrel", "components": {"RigidBody": {"mass": -5}}})",
                    "Yard.json: /objects/1/components/RigidBody/mass: must be more than 0"},
        AbsurdValue{"ZeroMass", R"({"name": "Barrel", "components": {"RigidBody": {"mass": 0}}})",
                    "Yard.json: /objects/1/components/RigidBody/mass: must be more than 0"},
        AbsurdValue{"NegativeDrag",
                    R"({"name": "Barrel", "components": {"RigidBody": {"drag": -1}}})",
                    "Yard.json: /objects/1/components/RigidBody/drag: must be at least 0"},
        AbsurdValue{"NegativeBoxSize",
                    R"({"name": "Crate", "components": {"BoxCollider": {"size": [1, -2, 1]}}})",
                    "Yard.json: /objects/1/components/BoxCollider/size: must be more than 0 in "
                    "x, y and z"},
        AbsurdValue{"ZeroSphereRadius",
                    R"({"name": "Ball", "components": {"SphereCollider": {"radius": 0}}})",
                    "Yard.json: /objects/1/components/SphereCollider/radius: must be more than 0"},
        AbsurdValue{"NegativeCapsuleHeight",
                    R"({"name": "Goose", "components": {"CapsuleCollider": {"height": -1}}})",
                    "Yard.json: /objects/1/components/CapsuleCollider/height: must be at least 0"},
        AbsurdValue{"ScaleZero", R"({"name": "Flat", "scale": [1, 0, 1]})",
                    "Yard.json: /objects/1/scale: a scale of 0 squashes the object and its "
                    "colliders to nothing"},
        AbsurdValue{"JointOnItsOwnBody",
                    R"({"name": "Door", "components": {"RigidBody": {}, "HingeJoint": )"
                    R"({"connectedBody": "Door#RigidBody"}}})",
                    "Yard.json: /objects/1/components/HingeJoint/connectedBody: "
                    "HingeJoint.connectedBody names a component of its own object; it must join "
                    "another"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the limits above: a tiny mass, no drag, a thin box, a mirrored scale of -1 and
// a joint to another object's body must all pass. A check made stricter than its message says
// would fail here.
TEST(Validate, SensibleBoundsStillLoad) {
    TempContent content("bounds");
    content.write("scenes.json", R"({"scenes": ["Yard"]})");
    content.write("scenes/Yard.json", R"({"objects": [
        {"name": "Ground", "components": {"RigidBody": {"isKinematic": true}}},
        {"name": "Door", "scale": [-1, 1, 1], "components": {"RigidBody": {"mass": 0.001, "drag": 0},
         "BoxCollider": {"size": [0.01, 2, 1]},
         "HingeJoint": {"connectedBody": "Ground#RigidBody", "breakForce": 0}}}]})");
    std::ostringstream out;
    EXPECT_EQ(pondrage::runValidate(content.dir().string(), out), 0) << out.str();
}

// What the loader refuses is never read again by the later checks (models, media, the game's):
// a pipe would hang them, a link to a device would fill the memory, and children nested past the
// cap once cost gigabytes in paths built per level. Each gives the loader's one line.
struct Unreadable {
    const char* name;
    const char* file; ///< made in the content folder
    enum class Kind { Fifo, LinkToZero, DeepChildren } kind;
    // Searched for within the line, not compared whole: the case of nested children gives only the
    // start of its path.
    const char* error;
};

class ValidateUnreadable : public ::testing::TestWithParam<Unreadable> {};

TEST_P(ValidateUnreadable, GivesTheLoadersLineAndReadsItOnce) {
    TempContent content("unreadable");
    content.write("scenes.json", R"({"scenes": ["Yard"]})");
    // A sound scene and table are written first and one file is then replaced, so the replaced
    // file is the only thing to refuse.
    content.write("scenes/Yard.json", R"({"objects": [{"name": "Ground"}]})");
    const std::filesystem::path file = content.dir() / GetParam().file;
    // mkfifo and create_symlink both fail on a path that exists, so the file just written must go
    // first. models.json was never written, which is no error: remove then just returns false.
    std::filesystem::remove(file);
    switch (GetParam().kind) {
    case Unreadable::Kind::Fifo:
        PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
    case Unreadable::Kind::LinkToZero:
        PONDRAGE_SKIP_ON_WEB(test_support::kNoDevices);
        std::filesystem::create_symlink("/dev/zero", file);
        break;
    case Unreadable::Kind::DeepChildren: {
        // Each round opens an object and its list of children, each "]}" added to `close` ends one
        // such pair, and the last "]}" ends the scene's own. The text is therefore valid JSON, and
        // its depth is all there is to refuse.
        std::string text = R"({"objects": [)";
        for (int i = 0; i < 10'000; ++i)
            text += R"({"name": "n", "children": [)";
        std::string close;
        for (int i = 0; i < 10'000; ++i)
            close += "]}";
        content.write(GetParam().file, text + close + "]}");
        break;
    }
    }
    std::ostringstream out;
    int status = 0;
    if (test_support::kOnWeb) {
        // One thread only there, and no pipe to wait on (those cases skip): run it here.
        status = pondrage::runValidate(content.dir().string(), out);
    } else {
        // Run on a second thread so that the wait can be timed. The lambda writes to `out` by
        // reference, so `out` must not be read here until the future is ready.
        auto run = std::async(std::launch::async,
                              [&] { return pondrage::runValidate(content.dir().string(), out); });
        // Failing at once would not be enough: the destructor of a future from std::async waits
        // for its thread, so a validator stuck on the pipe would hang the test as it returned. The
        // loop below frees the thread first.
        if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // A reader is waiting on the pipe: give it an end, as often as it opens it again, so
            // the test fails rather than hangs.
            while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
                // With O_NONBLOCK, opening a pipe for writing fails at once when nobody is
                // reading, rather than waiting, hence the check of fd. Closing the only writer
                // gives the blocked reader its end of file.
                const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            }
            FAIL() << "validate waited on " << GetParam().file;
        }
        status = run.get();
    }
    EXPECT_EQ(status, 1);
    const auto got = lines(out.str());
    // One error and the summary. If a later check read the file again and complained as well,
    // there would be a third line.
    ASSERT_EQ(got.size(), 2u) << out.str();
    EXPECT_THAT(got[0], HasSubstr(GetParam().error));
}

// The same two traps are set at more than one file, since the table, the scene and the models file
// must each be refused before reading. A scene is named in its error without its folder:
// scenes/Yard.json appears as Yard.json.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateUnreadable,
    ::testing::Values(Unreadable{"SceneAsAPipe", "scenes/Yard.json", Unreadable::Kind::Fifo,
                                 "Yard.json: not a regular file"},
                      Unreadable{"TableAsAPipe", "scenes.json", Unreadable::Kind::Fifo,
                                 "scenes.json: not a regular file"},
                      Unreadable{"SceneLinkedToZero", "scenes/Yard.json",
                                 Unreadable::Kind::LinkToZero, "Yard.json: not a regular file"},
                      Unreadable{"ModelsAsAPipe", "models.json", Unreadable::Kind::Fifo,
                                 "models.json: not a regular file"},
                      Unreadable{"ModelsLinkedToZero", "models.json", Unreadable::Kind::LinkToZero,
                                 "models.json: not a regular file"},
                      Unreadable{"TenThousandNestedChildren", "scenes/Yard.json",
                                 Unreadable::Kind::DeepChildren,
                                 "Yard.json: /objects/0/children/0/children/0"}),
    [](const auto& info) { return std::string(info.param.name); });
