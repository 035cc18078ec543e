// The scene loader: every field kind and reference kind from a fixture file, bad files with their
// messages, and nothing built from a file with errors.

#include "content_types.h"
#include "engine/content/scene_file.h"
#include "engine/core/engine.h"
#include "engine/register.h"
#include "engine/ui/widgets.h"
#include "tests/support/param_name.h"
#include "tests/support/test_engine.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace content_test;
using ::testing::Contains;
using ::testing::HasSubstr;

// The build supplies this path as a macro, so the fixtures are found whatever folder the tests are
// started from.
const std::filesystem::path kData = PONDRAGE_TEST_DATA;

// Registers the engine's own types and the test types before each test, since a loader refuses a
// component type it doesn't know. The fixtures need both: Button and Label come with the engine,
// Sink and KindProbe from the test header.
class SceneLoaderTest : public ::testing::Test {
protected:
    SceneLoaderTest() {
        engine::registerEngineTypes(engine.types());
        registerTestTypes(engine.types());
    }

    /// Loads a fixture file as the running scene through the engine's scene builder path.
    bool loadFixture(const std::string& name, std::vector<std::string>& errors) {
        const std::filesystem::path file =
            kData / "content" / "kinds" / "scenes" / (name + ".json");
        // The builder runs inside loadSceneNow, which returns only a bool, so the messages are
        // copied out to the caller's vector. The path is captured by value because it is local to
        // this function. The vector is captured by reference and the builder stays registered, so
        // the vector must still exist if a test loads this name again.
        engine.scenes().add(
            name, [this, file, &errors](engine::Scene& s, std::vector<std::string>& e) {
                const bool ok = engine::content::loadSceneFile(s, file, engine.types(), e);
                errors = e;
                return ok;
            });
        return engine.loadSceneNow(name);
    }

    test_support::TestEngine engine;
};

// Pointers are asserted and values only expected: a missing object would crash the lines after it,
// while a wrong value should let the remaining fields be checked in the same run.
TEST_F(SceneLoaderTest, FixtureSetsEveryFieldKindAndResolvesBothReferenceKinds) {
    std::vector<std::string> errors;
    ASSERT_TRUE(loadFixture("AllKinds", errors)) << ::testing::PrintToString(errors);
    engine::Scene& scene = *engine.activeScene();

    engine::Object* probeObject = scene.find("Probe");
    ASSERT_NE(probeObject, nullptr);
    EXPECT_EQ(probeObject->tag(), "barrel");
    EXPECT_EQ(probeObject->localPosition(), engine::Vec3(1.0f, 2.5f, -3.0f));
    // The angle is compared with a tolerance, unlike the position and the scale, whose values a
    // float holds exactly.
    EXPECT_NEAR(probeObject->localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(probeObject->localScale(), engine::Vec3(2.0f));

    auto* probe = probeObject->getComponent<KindProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->count, -7);
    EXPECT_EQ(probe->speed, 4.0f); // an integer is fine for a float field
    EXPECT_EQ(probe->ratio, 0.25f);
    EXPECT_EQ(probe->label, "Wreck everything you see !");
    EXPECT_EQ(probe->offset, engine::Vec3(0.5f, -1.0f, 2.0f));
    // These are eight-bit channels divided by 255: 128 / 255 is about 0.502, which a float can't
    // hold exactly, hence the tolerance.
    EXPECT_NEAR(probe->tint.rgba.x, 1.0f, 1e-6f);
    EXPECT_NEAR(probe->tint.rgba.y, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(probe->tint.rgba.z, 0.0f, 1e-6f);
    EXPECT_NEAR(probe->tint.rgba.w, 128.0f / 255.0f, 1e-6f);
    // A colour given by its channels is stored without that division, so it can be compared
    // exactly.
    EXPECT_EQ(probe->shade.rgba, engine::Vec4(0.1f, 0.2f, 0.3f, 1.0f));

    // The full path from a root is needed here, since find takes one step per name. Both objects
    // are asserted because the reference checks below go through them.
    engine::Object* barrel2 = scene.find("Level1/Barrels/Barrel2");
    engine::Object* hub = scene.find("Hub");
    ASSERT_NE(barrel2, nullptr);
    ASSERT_NE(hub, nullptr);
    // Both sides are pointers, so this asks for the very object in the running scene and not for
    // one with an equal name. References can only be filled in once the objects they name exist.
    EXPECT_EQ(probe->target, barrel2); // declared later in the file
    EXPECT_EQ(probe->sink, barrel2->getComponent<Sink>());
    // A path without "#Type" finds the component the field holds; LoudSink is a Sink.
    EXPECT_EQ(probe->anySink, hub->getComponent<LoudSink>());
    EXPECT_EQ(probe->counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(probe->weights, (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(probe->words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(probe->points, (std::vector<engine::Vec3>{engine::Vec3(0.0f), engine::Vec3(1.0f)}));
    ASSERT_EQ(probe->tints.size(), 2u);
    EXPECT_EQ(probe->tints[0].rgba, engine::Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(probe->tints[1].rgba, engine::Vec4(1.0f));
    // The null in the middle has to keep its place. If it were dropped, hub would move to index 1
    // and the list would no longer match what the file says.
    EXPECT_EQ(probe->targets, (std::vector<engine::Object*>{scene.find("Level1"), nullptr, hub}));
    // The list accepts a LoudSink next to a plain Sink, in the order written, just as a single
    // reference does.
    EXPECT_EQ(probe->sinks,
              (std::vector<Sink*>{hub->getComponent<LoudSink>(), barrel2->getComponent<Sink>()}));
    EXPECT_EQ(probe->flags, (std::vector<bool>{true, false}));

    EXPECT_EQ(hub->getComponent<LoudSink>()->hits, 3);
    // Active flags and enabled flags as written.
    EXPECT_FALSE(scene.find("Level1")->activeSelf());
    // Barrel2 lies under Level1, which was just seen to be inactive, and an inactive ancestor is
    // enough to make it inactive in the hierarchy.
    EXPECT_FALSE(barrel2->activeInHierarchy());
    // Enabled belongs to the component and active to the object, so this flag is checked apart
    // from the ones above.
    EXPECT_FALSE(barrel2->getComponent<Sink>()->enabled());
    EXPECT_TRUE(probeObject->activeInHierarchy());
    EXPECT_EQ(scene.find("Level1/Barrels/Barrel1")->tag(), "barrel");
    EXPECT_EQ(hub->tag(), "Untagged");
}

// First checks the bindings as data, then presses the button and looks at what they did. If a
// press goes wrong, the first half tells whether the loader or the running of the bindings is to
// blame.
TEST_F(SceneLoaderTest, ButtonBindingsCarryTheirTypedArgumentsAndRun) {
    std::vector<std::string> errors;
    ASSERT_TRUE(loadFixture("AllKinds", errors)) << ::testing::PrintToString(errors);
    engine::Scene& scene = *engine.activeScene();
    auto* button = scene.find("Canvas/Continue")->getComponent<engine::Button>();
    auto* loud = scene.find("Hub")->getComponent<LoudSink>();
    auto* barrelSink = scene.find("Level1/Barrels/Barrel2")->getComponent<Sink>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->bindings().size(), 5u);
    // Operations declared on Sink are found on a LoudSink as well: every binding but the last has
    // the derived type as its target.
    EXPECT_EQ(button->bindings()[0].target.get(), loud);
    EXPECT_EQ(button->bindings()[0].op, "hit");
    EXPECT_EQ(button->bindings()[1].arg, engine::Value(true));
    EXPECT_EQ(button->bindings()[2].arg, engine::Value(5));
    // The operation takes a float, so the integer 2 is typed in as one.
    EXPECT_EQ(button->bindings()[3].arg, engine::Value(2.0f));
    EXPECT_EQ(button->bindings()[4].target.get(), barrelSink);
    EXPECT_EQ(button->bindings()[4].arg, engine::Value(std::string("boom")));

    // One press runs all five bindings, so each expectation below belongs to one of them.
    ASSERT_TRUE(button->press());
    // The fixture sets hits to 3 and a single hit adds one. A result of 5 would mean the binding
    // ran twice.
    EXPECT_EQ(loud->hits, 4);
    EXPECT_TRUE(loud->open);
    EXPECT_EQ(loud->total, 5);
    // The factor starts at 1, so one scaling by 2 leaves exactly 2.
    EXPECT_EQ(loud->factor, 2.0f);
    // In this fixture Barrel2 is inactive and its Sink disabled, yet the binding still reaches it.
    // Bindings don't ask whether their target is enabled.
    EXPECT_EQ(barrelSink->said, "boom");
}

// ---------------------------------------------------------------- bad files

struct BadCase {
    const char* what;
    std::string text;
    std::string message;
};

// GoogleTest finds this by its name and argument type when it prints a parameter. It shows the
// short name and leaves out the text, which in one row is more than eight million spaces.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

// Depth 2 gives {"objects": [[]]}. The object around the arrays is one more level, so 100 arrays
// make 101 levels.
std::string deepArrays(int depth) {
    return R"({"objects": )" + std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']') + "}";
}

/// Objects nested through "children", `depth` levels.
std::string deepChildren(int depth) {
    // Each step adds two levels, an object and its list of children. With the outer object and its
    // own list, 40 steps make 2 + 2 * 40 = 82 levels, past the limit of 64 although there are just
    // 40 objects in the chain.
    std::string s = R"({"objects": [)";
    for (int i = 0; i < depth; ++i)
        s += R"({"name": "n", "children": [)";
    // Each pair closes one list of children and the object around it; the last pair, added on
    // return, closes the outer list and the scene itself.
    for (int i = 0; i < depth; ++i)
        s += "]}";
    return s + "]}";
}

// Each text has one fault, and the message says where it is: line, column and byte for broken
// JSON, a JSON pointer for the rest. In the first row the stray brace follows the 13 characters of
// {"objects": [ and so is at column 14. In the second, the first line takes 14 bytes with its
// newline and the next adds 14, so the input ends at byte 28. A pointer step writes / as ~1 and ~
// as ~0, which turns a/b~c into a~1b~0c. Names become test names, so they must stay distinct.
const std::vector<BadCase> kBadCases = {
    {"not JSON", R"({"objects": [}])",
     "Bad.json: line 1, column 14 (byte 14): not valid JSON: syntax error while parsing value - "
     "unexpected '}'; expected '[', '{', or a literal"},
    {"truncated", "{\"objects\": [\n  {\"name\": \"A\"",
     "Bad.json: line 2, column 14 (byte 28): not valid JSON: syntax error while parsing object - "
     "unexpected end of input; expected '}'"},
    {"empty file", "",
     "Bad.json: line 1, column 0 (byte 0): not valid JSON: syntax error while parsing value - "
     "unexpected end of input; expected '[', '{', or a literal"},
    {"number past what JSON numbers hold",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"speed": 1e400}}}]})",
     "Bad.json: line 1, column 70 (byte 70): not valid JSON: number overflow parsing '1e400'"},
    {"bytes that are not UTF-8", "{\"objects\": [{\"name\": \"\xff\"}]}",
     "Bad.json: line 1, column 24 (byte 24): not valid JSON: syntax error while parsing value - "
     "invalid string: ill-formed UTF-8 byte; last read: '\"\\xff'"},
    {"control characters in a name are escaped in messages",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"target": "\u001b[31m"}}}]})",
     "Bad.json: /objects/0/components/KindProbe/target: no object at path \"\\x1b[31m\""},
    {"not a scene", R"([1, 2])",
     "Bad.json: /: a scene file holds an object with \"objects\", not array"},
    {"no objects", R"({"object": []})",
     "Bad.json: /object: unknown key \"object\"; a scene has \"objects\""},
    {"duplicate key", R"({"objects": [{"name": "A", "name": "B"}]})",
     "Bad.json: /objects/0/name: duplicate key \"name\""},
    {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})",
     "Bad.json: /objects/0/colour: unknown key \"colour\"; an object has name, tag, active, "
     "position, rotation, scale, components and children"},
    {"object without a name", R"({"objects": [{"tag": "car"}]})",
     "Bad.json: /objects/0: an object needs a \"name\""},
    {"slash in a name", R"({"objects": [{"name": "A/B"}]})",
     "Bad.json: /objects/0/name: an object's name may not contain '/' (it separates path steps)"},
    {"unknown component type", R"({"objects": [{"name": "A", "components": {"BarelHit": {}}}]})",
     "Bad.json: /objects/0/components/BarelHit: unknown component type \"BarelHit\""},
    {"unknown field", R"({"objects": [{"name": "A", "components": {"Sink": {"hitz": 1}}}]})",
     "Bad.json: /objects/0/components/Sink/hitz: unknown field \"hitz\" of Sink"},
    {"string for an int",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"count": "3"}}}]})",
     "Bad.json: /objects/0/components/KindProbe/count: expected integer, got string"},
    {"fraction for an int",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"count": 1.5}}}]})",
     "Bad.json: /objects/0/components/KindProbe/count: expected integer, got number"},
    {"int out of range",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"count": 4294967296}}}]})",
     "Bad.json: /objects/0/components/KindProbe/count: integer out of range"},
    {"float out of range",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"speed": 1e39}}}]})",
     "Bad.json: /objects/0/components/KindProbe/speed: number out of range"},
    {"bool for a float",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"speed": true}}}]})",
     "Bad.json: /objects/0/components/KindProbe/speed: expected number, got bool"},
    {"short vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
     "Bad.json: /objects/0/position: expected vector [x, y, z], got array"},
    {"bad vector element", R"({"objects": [{"name": "A", "scale": [1, "2", 3]}]})",
     "Bad.json: /objects/0/scale/1: expected number, got string"},
    {"bad hex colour",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"tint": "#12345g"}}}]})",
     "Bad.json: /objects/0/components/KindProbe/tint: colour \"#12345g\" is not \"#rrggbb\" or "
     "\"#rrggbbaa\""},
    {"colour channel past 1",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"tint": [1, 2, 0]}}}]})",
     "Bad.json: /objects/0/components/KindProbe/tint/1: a colour channel is between 0 and 1"},
    {"bad array element",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"counts": [1, "x"]}}}]})",
     "Bad.json: /objects/0/components/KindProbe/counts/1: expected integer, got string"},
    {"reference to nothing",
     R"({"objects": [{"name": "Level1"}, {"name": "Goose", "children": [{"name": "Head",
         "components": {"KindProbe": {"target": "Level1/BarrelBoom"}}}]}]})",
     "Bad.json: /objects/1/children/0/components/KindProbe/target: no object at path "
     "\"Level1/BarrelBoom\""},
    {"number for a reference",
     R"({"objects": [{"name": "A", "components": {"KindProbe": {"target": 3}}}]})",
     "Bad.json: /objects/0/components/KindProbe/target: expected object path or null, got integer"},
    {"reference to the wrong component type",
     R"({"objects": [{"name": "Hub", "components": {"Label": {}}},
         {"name": "A", "components": {"KindProbe": {"sink": "Hub#Label"}}}]})",
     "Bad.json: /objects/1/components/KindProbe/sink: \"Hub#Label\" is a Label, not a Sink"},
    {"reference to an object without that component",
     R"({"objects": [{"name": "Hub", "components": {"Label": {}}},
         {"name": "A", "components": {"KindProbe": {"sink": "Hub"}}}]})",
     "Bad.json: /objects/1/components/KindProbe/sink: object \"Hub\" has no Sink"},
    {"reference naming a missing component",
     R"({"objects": [{"name": "Hub"}, {"name": "A", "components": {"KindProbe": {"sink": "Hub#Sink"}}}]})",
     "Bad.json: /objects/1/components/KindProbe/sink: object \"Hub\" has no Sink"},
    {"reference naming an unknown type",
     R"({"objects": [{"name": "Hub"}, {"name": "A", "components": {"KindProbe": {"sink": "Hub#Snk"}}}]})",
     "Bad.json: /objects/1/components/KindProbe/sink: unknown component type \"Snk\" in "
     "\"Hub#Snk\""},
    {"two siblings with one name on a path",
     R"({"objects": [{"name": "Level1", "children": [{"name": "Barrel"}, {"name": "Barrel"}]},
         {"name": "A", "components": {"KindProbe": {"targets": ["Level1/Barrel"]}}}]})",
     "Bad.json: /objects/1/components/KindProbe/targets/0: path \"Level1/Barrel\" is ambiguous: 2 "
     "objects named \"Barrel\" under \"Level1\""},
    {"two roots with one name on a path",
     R"({"objects": [{"name": "Level1"}, {"name": "Level1"},
         {"name": "A", "components": {"KindProbe": {"target": "Level1"}}}]})",
     "Bad.json: /objects/2/components/KindProbe/target: path \"Level1\" is ambiguous: 2 objects "
     "named \"Level1\" at the scene root"},
    {"binding to a missing operation",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}}}, {"name": "B", "components":
         {"Button": {"bindings": [{"target": "Hub#Sink", "op": "explode"}]}}}]})",
     "Bad.json: /objects/1/components/Button/bindings/0/op: Sink has no operation \"explode\""},
    {"binding with the wrong argument type",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}}}, {"name": "B", "components":
         {"Button": {"bindings": [{"target": "Hub#Sink", "op": "setOpen", "arg": 1}]}}}]})",
     "Bad.json: /objects/1/components/Button/bindings/0/arg: Sink.setOpen takes bool, not int"},
    {"binding without the argument its operation takes",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}}}, {"name": "B", "components":
         {"Button": {"bindings": [{"target": "Hub#Sink", "op": "add"}]}}}]})",
     "Bad.json: /objects/1/components/Button/bindings/0: Sink.add takes int, not none"},
    {"binding with an argument its operation does not take",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}}}, {"name": "B", "components":
         {"Button": {"bindings": [{"target": "Hub#Sink", "op": "hit", "arg": true}]}}}]})",
     "Bad.json: /objects/1/components/Button/bindings/0/arg: Sink.hit takes none, not bool"},
    {"binding target without a type",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}}}, {"name": "B", "components":
         {"Button": {"bindings": [{"target": "Hub", "op": "hit"}]}}}]})",
     "Bad.json: /objects/1/components/Button/bindings/0/target: binding target \"Hub\" needs "
     "\"#Type\" naming the component"},
    {"bindings on something that is not a button",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {"bindings": []}}}]})",
     "Bad.json: /objects/0/components/Sink/bindings: unknown field \"bindings\" of Sink"},
    {"required reference left out",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}, "Needy": {"sinks": ["Hub"], "title": "t"}}}]})",
     "Bad.json: /objects/0/components/Needy: required field \"partner\" of Needy is empty"},
    {"required reference null",
     R"({"objects": [{"name": "Hub", "components": {"Needy": {"partner": null, "sinks": ["Hub"], "title": "t"}}}]})",
     "Bad.json: /objects/0/components/Needy: required field \"partner\" of Needy is empty"},
    {"required array empty",
     R"({"objects": [{"name": "Hub", "components": {"Needy": {"partner": "Hub", "sinks": [], "title": "t"}}}]})",
     "Bad.json: /objects/0/components/Needy: required field \"sinks\" of Needy is empty"},
    {"required string empty",
     R"({"objects": [{"name": "Hub", "components": {"Sink": {}, "Needy": {"partner": "Hub", "sinks": ["Hub"], "title": ""}}}]})",
     "Bad.json: /objects/0/components/Needy: required field \"title\" of Needy is empty"},
    {"key needing escapes in the pointer", R"({"objects": [{"name": "A", "a/b~c": 1}]})",
     "Bad.json: /objects/0/a~1b~0c: unknown key \"a/b~c\"; an object has name, tag, active, "
     "position, rotation, scale, components and children"},
    {"reference from the second of two components",
     R"({"objects": [{"name": "A", "components": {"KindProbe": [{}, {"targets": ["A", "B/C"]}]}}]})",
     "Bad.json: /objects/0/components/KindProbe/1/targets/1: no object at path \"B/C\""},
    {"nesting past the limit", deepArrays(100),
     "Bad.json: "
     "/objects/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/"
     "0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: nested deeper than 64 levels"},
    {"object tree past the limit", deepChildren(40), "nested deeper than 64 levels"},
    {"text past the size limit", std::string(8u * 1024u * 1024u + 1u, ' '),
     "Bad.json: larger than 8388608 bytes"},
};

// A value-parameterised test needs a fixture derived from TestWithParam, so this one repeats the
// registration that SceneLoaderTest does. Each case gets its own engine, and nothing is left over
// from the one before.
class BadSceneFiles : public ::testing::TestWithParam<BadCase> {
protected:
    BadSceneFiles() {
        engine::registerEngineTypes(engine.types());
        registerTestTypes(engine.types());
    }
    test_support::TestEngine engine;
};

// Sends the same text down both ways in: the check, which takes no scene, and the load, which is
// given one. Both must refuse it with the same list of errors.
TEST_P(BadSceneFiles, AreRejectedWithTheirMessageAndBuildNothing) {
    const BadCase& c = GetParam();
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::content::checkSceneText(c.text, "Bad.json", engine.types(), errors));
    // Contains asks for one matching error and lets others stand beside it, so a row fixes the
    // message of its own fault and not the length of the list.
    if (c.message.rfind("Bad.json", 0) == 0)
        EXPECT_THAT(errors, Contains(c.message));
    else
        EXPECT_THAT(errors, Contains(HasSubstr(c.message)));

    // Built directly and not through the scene list, so the test can look at it after the failed
    // load. An unused name is enough, since it is never made the running scene.
    engine::Scene scene(engine, "Bad");
    std::vector<std::string> loadErrors;
    EXPECT_FALSE(
        engine::content::loadSceneText(scene, c.text, "Bad.json", engine.types(), loadErrors));
    // Compares the whole lists, order included, so a check run ahead of time tells exactly what a
    // load would say.
    EXPECT_EQ(loadErrors, errors);
    // Many rows hold objects that are fine by themselves, such as Hub next to a binding with a
    // fault. Even those must not remain in the scene, or a refused file would leave half of itself
    // behind.
    EXPECT_TRUE(scene.roots().empty());
}

// The table must be defined above this line: objects of one source file are initialised in order,
// and ValuesIn copies the rows when this one is. The short names contain spaces and other
// characters a test name can't have, so paramName turns them into a suffix.
INSTANTIATE_TEST_SUITE_P(Table, BadSceneFiles, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return test_support::paramName(info.param.what); });

TEST_F(SceneLoaderTest, EveryProblemInAFileIsReportedNotJustTheFirst) {
    // Three faults in two objects: an unknown type and a string for an integer in A, and a
    // reference to nothing in B. The first two don't need any other object to be seen.
    const std::string text = R"({"objects": [
        {"name": "A", "components": {"Nope": {}, "Sink": {"hits": "x"}}},
        {"name": "B", "components": {"KindProbe": {"target": "Missing"}}}]})";
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::content::checkSceneText(text, "Two.json", engine.types(), errors));
    EXPECT_THAT(errors,
                Contains("Two.json: /objects/0/components/Nope: unknown component type \"Nope\""));
    EXPECT_THAT(
        errors,
        Contains("Two.json: /objects/0/components/Sink/hits: expected integer, got string"));
    // References are resolved only once the rest of the file is sound.
    EXPECT_EQ(errors.size(), 2u);
}

// The counterpart of the two rows on ambiguous paths: a shared name is an error when a reference
// goes through it, and not by itself.
TEST_F(SceneLoaderTest, SiblingsMayShareANameWhenNoPathPassesThroughThem) {
    const std::string text = R"({"objects": [
        {"name": "Level1", "children": [{"name": "Barrel"}, {"name": "Barrel"}, {"name": "Goal"}]},
        {"name": "A", "components": {"KindProbe": {"target": "Level1/Goal"}}}]})";
    engine::Scene scene(engine, "S");
    std::vector<std::string> errors;
    ASSERT_TRUE(engine::content::loadSceneText(scene, text, "S.json", engine.types(), errors))
        << ::testing::PrintToString(errors);
    // Both barrels are kept as separate objects, and with Goal that makes three children.
    EXPECT_EQ(scene.find("Level1")->childCount(), 3u);
    // The path takes one step to Level1 and one to Goal, and each name occurs once at its level,
    // so the two barrels next to Goal don't matter.
    EXPECT_EQ(scene.find("A")->getComponent<KindProbe>()->target, scene.find("Level1/Goal"));
}

// A list under a type name adds one component for each element, where a plain object adds one in
// all.
TEST_F(SceneLoaderTest, SeveralComponentsOfOneTypeKeepTheirOrder) {
    const std::string text = R"({"objects": [{"name": "A", "components": {
        "Sink": [{"hits": 1}, {"hits": 2}], "KindProbe": {"sink": "A#Sink"}}}]})";
    engine::Scene scene(engine, "S");
    std::vector<std::string> errors;
    ASSERT_TRUE(engine::content::loadSceneText(scene, text, "S.json", engine.types(), errors))
        << ::testing::PrintToString(errors);
    const auto sinks = scene.find("A")->getComponents<Sink>();
    ASSERT_EQ(sinks.size(), 2u);
    EXPECT_EQ(sinks[0]->hits, 1);
    EXPECT_EQ(sinks[1]->hits, 2);
    // A path can name a type but not which of several is meant, so A#Sink stands for the first,
    // the one with 1 hit.
    EXPECT_EQ(scene.find("A")->getComponent<KindProbe>()->sink, sinks[0]);
}

TEST_F(SceneLoaderTest, MissingAndOversizedFilesAreReportedByName) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "pondrage_content_big";
    std::filesystem::create_directories(dir);
    const std::filesystem::path big = dir / "Big.json";
    {
        // The inner block closes the stream, so the whole file is written before its size is
        // looked at. The padding is 9 * 1024 * 1024 spaces, which JSON allows between brackets, so
        // size is the only thing wrong with this file: more than 9437184 bytes against a limit of
        // 8388608.
        std::ofstream out(big, std::ios::binary);
        out << R"({"objects": [)" << std::string(9u * 1024u * 1024u, ' ') << "]}";
    }
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::content::checkSceneFile(big, engine.types(), errors));
    EXPECT_THAT(errors, Contains(HasSubstr("Big.json: larger than 8388608 bytes")));
    // Emptied so that the next expectation can't be met by a message left from the big file.
    errors.clear();
    EXPECT_FALSE(engine::content::checkSceneFile(dir / "Gone.json", engine.types(), errors));
    // The message starts with the file's name and not its whole path, so it reads the same
    // whatever the temporary folder is called.
    EXPECT_THAT(errors, Contains("Gone.json: no such file"));
    std::filesystem::remove_all(dir);
}

// A load that fails has to leave three things alone: the name of the active scene, its objects,
// and the pointers that others hold to them.
TEST_F(SceneLoaderTest, ABrokenSceneIsNotSwitchedToAndTheRunningSceneStays) {
    std::vector<std::string> errors;
    ASSERT_TRUE(loadFixture("AllKinds", errors));
    // Kept for comparison after the failed load. The same address later means that the running
    // scene was left in place and not torn down and built again.
    engine::Object* probe = engine.findObject("Probe");
    // This builder passes the loader's result and messages straight on, so the engine sees the
    // failure just as it would with a scene of the game.
    engine.scenes().add("Broken", [this](engine::Scene& s, std::vector<std::string>& e) {
        return engine::content::loadSceneText(
            s, R"({"objects": [{"name": "X", "components": {"Nope": {}}}]})", "Broken.json",
            engine.types(), e);
    });
    // Has to be attached before the load, since it can show only what is logged from then on.
    engine::MemorySink log(engine.log());
    EXPECT_FALSE(engine.loadSceneNow("Broken"));
    EXPECT_EQ(engine.activeSceneName(), "AllKinds");
    EXPECT_EQ(engine.findObject("Probe"), probe);
    // The messages the builder collected must reach the log as errors. loadSceneNow itself returns
    // no more than false, so without them nothing would say why.
    EXPECT_TRUE(log.has(
        "error", "Broken.json: /objects/0/components/Nope: unknown component type \"Nope\""));
}

} // namespace

// ---------------------------------------------------------------- held references and bindings

TEST_F(SceneLoaderTest, HeldReferencesAndBindingFieldsReadAsMissingOnceTheirTargetIsDestroyed) {
    // The one name Hub is read by the type of the field that holds it: heldSink wants its Sink,
    // while heldList wants the object. The binding must name the type itself.
    const std::string text = R"({"objects": [
        {"name": "Hub", "components": {"Sink": {}}},
        {"name": "Crate"},
        {"name": "Probe", "components": {"KindProbe": {
            "held": "Crate", "heldSink": "Hub", "heldList": ["Crate", "Hub"],
            "onHit": [{"target": "Hub#Sink", "op": "add", "arg": 2}]}}}]})";
    // The builder refers to the local text, which is still there because the scene is loaded
    // within this test.
    engine.scenes().add("Held", [&](engine::Scene& s, std::vector<std::string>& e) {
        return engine::content::loadSceneText(s, text, "Held.json", engine.types(), e);
    });
    ASSERT_TRUE(engine.loadSceneNow("Held"));
    engine::Scene& scene = *engine.activeScene();
    auto* probe = scene.find("Probe")->getComponent<KindProbe>();
    auto* hub = scene.find("Hub")->getComponent<Sink>();
    engine::Object* crate = scene.find("Crate");
    EXPECT_EQ(probe->held.get(), crate);
    EXPECT_EQ(probe->heldSink.get(), hub);
    ASSERT_EQ(probe->heldList.size(), 2u);
    // Compared with the object that owns the Sink, to show that the list holds the object and not
    // the component.
    EXPECT_EQ(probe->heldList[1].get(), &hub->object());
    ASSERT_EQ(probe->onHit.size(), 1u);
    // Runs the bindings held in a plain component field, with no button involved. Total goes from
    // 0 to 2, which shows that they work before their target is taken away.
    engine::runBindings(probe->onHit);
    EXPECT_EQ(hub->total, 2);

    // Destroyed at once and not at some later step, so the references can be read right after.
    // Crate goes first: the next line still needs hub to reach its object, and after that neither
    // pointer may be used.
    engine.destroyImmediate(*crate);
    engine.destroyImmediate(hub->object());
    EXPECT_EQ(probe->held.get(), nullptr);
    // The Sink was never destroyed by itself. It went with its object, and a reference to a
    // component has to notice that too.
    EXPECT_EQ(probe->heldSink.get(), nullptr);
    EXPECT_EQ(probe->heldList[0].get(), nullptr);
    EXPECT_EQ(probe->heldList[1].get(), nullptr);
    engine::runBindings(probe->onHit); // skipped: its target is gone
}

// The two amounts differ so that the total tells which list ran: 1 after the pointer goes down and
// 1 + 10 = 11 after it comes up. Had either step run both lists, the total would be higher.
TEST_F(SceneLoaderTest, HeldControlBindsPointerDownAndUp) {
    const std::string text = R"({"objects": [
        {"name": "Goose", "components": {"Sink": {}}},
        {"name": "Run", "components": {"Button": {
            "pointerDown": [{"target": "Goose#Sink", "op": "add", "arg": 1}],
            "pointerUp": [{"target": "Goose#Sink", "op": "add", "arg": 10}]}}}]})";
    engine.scenes().add("Held", [&](engine::Scene& s, std::vector<std::string>& e) {
        return engine::content::loadSceneText(s, text, "Held.json", engine.types(), e);
    });
    ASSERT_TRUE(engine.loadSceneNow("Held"));
    auto* run = engine.findObject("Run")->getComponent<engine::Button>();
    auto* goose = engine.findObject("Goose")->getComponent<Sink>();
    // The lists for down and up are kept apart from the ordinary bindings, so filling them leaves
    // bindings() empty.
    EXPECT_TRUE(run->bindings().empty());
    // Asserted because the totals mean nothing if the button did not take the event. Down comes
    // before up, as it would from a real pointer.
    ASSERT_TRUE(run->pointerDown());
    EXPECT_EQ(goose->total, 1);
    ASSERT_TRUE(run->pointerUp());
    EXPECT_EQ(goose->total, 11);
}
