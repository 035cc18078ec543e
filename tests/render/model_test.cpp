// Models as data: what the models file may say, the shapes' triangles, and the game's own file.

#include "engine/content/scene_list.h"
#include "engine/render/model.h"
#include "engine/render/model_check.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_skip.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using engine::ModelLibrary;
using ::testing::HasSubstr;

// Gives the text the file name "models.json", which is why the full messages expected below start
// with it.
ModelLibrary parse(const std::string& text, std::vector<std::string>& errors) {
    return ModelLibrary::parse(text, "models.json", errors);
}

// Wraps one shape in an otherwise valid file. The shape is the first of the barrel's first part,
// so errors about it start at /models/barrel/parts/0/shapes/0, and with two slots the valid slot
// indices are 0 and 1.
std::string withShape(const std::string& shape) {
    return R"({"materials": {"wood": "#a0602d", "band": {"color": "#404040", "glow": 0}},
               "models": {"barrel": {"slots": ["wood", "band"], "parts": [
                 {"name": "body", "shapes": [)" +
           shape + "]}]}}}";
}

struct ShapeCase {
    const char* name;
    const char* shape;
    std::size_t triangles;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

// Back faces are culled, so a face wound the wrong way is a hole in the model.
TEST_P(Shapes, FaceOutwardsWithUnitNormals) {
    std::vector<std::string> errors;
    const ModelLibrary lib = parse(withShape(GetParam().shape), errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    const engine::Model* m = lib.find("barrel");
    ASSERT_NE(m, nullptr);
    const auto& v = m->parts[0].vertices;
    ASSERT_EQ(v.size(), GetParam().triangles * 3);
    // The shapes are convex, so seen from a point inside them an outward face points away from
    // that point. The middle of the bounds serves as that point instead of the origin, because
    // TurnedBox is moved to (1, 2, 3) and the origin would lie outside it.
    const engine::Vec3 centre = (m->boundsMin + m->boundsMax) * 0.5f;
    for (std::size_t i = 0; i < v.size(); i += 3) {
        // The cross product gives the normal that the winding implies: counter-clockwise as seen
        // from the side it points to. Its length is twice the triangle's area, so a triangle of no
        // area gives zero and fails the checks for more than zero.
        const engine::Vec3 n =
            glm::cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position);
        const engine::Vec3 mid = (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f;
        EXPECT_GT(glm::dot(n, mid - centre), 0.0f) << "triangle " << i / 3;
        EXPECT_NEAR(glm::length(v[i].normal), 1.0f, 1e-4f);
        EXPECT_GT(glm::dot(v[i].normal, n), 0.0f);
    }
}

// The counts follow from the shapes. A box has 6 faces of 2 triangles, 12 in all. A cylinder takes
// 4 a side, 2 for the wall and 1 for each end, so 6 sides give 24 and the tapered one with 4 sides
// gives 16. A cone has 1 wall triangle and 1 base triangle a side, 10 for 5 sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shapes,
    ::testing::Values(
        ShapeCase{"Box", R"({"shape": "box", "size": [2, 1, 3]})", 12},
        ShapeCase{"TurnedBox",
                  R"({"shape": "box", "rotation": [30, 45, 10], "position": [1, 2, 3]})", 12},
        ShapeCase{"Cylinder", R"({"shape": "cylinder", "sides": 6})", 24},
        ShapeCase{"Cone", R"({"shape": "cone", "sides": 5, "size": [1, 3, 1]})", 10},
        ShapeCase{"TaperedCylinder", R"({"shape": "cylinder", "sides": 4, "top": 0.5})", 16},
        ShapeCase{"Sphere", R"({"shape": "sphere", "sides": 6})", 24},
        ShapeCase{"Wedge", R"({"shape": "wedge", "size": [2, 1, 4]})", 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Models, SlotsPickColoursAndBoundsCoverTheShapes) {
    std::vector<std::string> errors;
    const ModelLibrary lib =
        parse(withShape(R"({"shape": "box", "size": [1, 2, 1], "position": [0, 1, 0], "slot": 1})"),
              errors);
    ASSERT_TRUE(errors.empty());
    const engine::Model* m = lib.find("barrel");
    EXPECT_EQ(m->parts[0].vertices[0].slot, 1);
    // A box 2 high centred on y = 1 reaches from 0 to 2, and a width of 1 gives half a unit either
    // way. These values are exact in a float, so plain equality holds.
    EXPECT_EQ(m->boundsMin, engine::Vec3(-0.5f, 0.0f, -0.5f));
    EXPECT_EQ(m->boundsMax, engine::Vec3(0.5f, 2.0f, 0.5f));
    // 0xa0 is 160, so red becomes 160 / 255, about 0.627: the channel is scaled to 0..1 with no
    // gamma step.
    EXPECT_NEAR(lib.material("wood")->color.x, 0xa0 / 255.0f, 1e-6f);
    EXPECT_EQ(lib.material("band")->glow, 0.0f);
}

struct BadModel {
    const char* name;
    // Owns its text because many cases build it from temporaries, through withShape or by joining
    // strings; a pointer into one would dangle once the case had been made.
    std::string text;
    const char* message;
};

class ModelsRefuse : public ::testing::TestWithParam<BadModel> {};

TEST_P(ModelsRefuse, SayingWhereAndWhat) {
    std::vector<std::string> errors;
    const ModelLibrary lib = parse(GetParam().text, errors);
    // Exactly one error, so a fault must not set off follow-on messages; it also makes errors[0]
    // valid in the next check.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr(GetParam().message));
    EXPECT_TRUE(lib.models().empty()); // a broken file shows nothing rather than half
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelsRefuse,
    ::testing::Values(
        BadModel{"NotJson", "{", "models.json: line 1, column 1 (byte 1): not valid JSON"},
        BadModel{"NotAnObject", "[]", "models.json: /: expected an object"},
        // Arrays in arrays far past any model: refused by the reader's nesting cap, where a
        // recursive copy of the document once ran out of stack.
        BadModel{"NestedTooDeep",
                 R"({"materials": )" + std::string(150'000, '[') + std::string(150'000, ']') + "}",
                 "models.json: /materials/0/0/0"},
        // 1e39 is past a float's range: every vertex of the box would be infinite.
        BadModel{"SizePastAFloat", withShape(R"({"shape": "box", "size": [1e39, 1, 1]})"),
                 "/models/barrel/parts/0/shapes/0/size: expected [x, y, z] of finite numbers"},
        // Each number fits, but the corners' products do not.
        BadModel{"CornersPastAFloat", withShape(R"({"shape": "box", "size": [1e30, 1e30, 1e30]})"),
                 "/models/barrel/parts/0/shapes/0: the shape's corners are beyond the range"},
        BadModel{"GlowPastAFloat", R"({"materials": {"lamp": {"color": "#ffffff", "glow": 1e39}}})",
                 "/materials/lamp/glow: expected a number from 0 to 1"},
        BadModel{"PartNameNotAString",
                 R"({"materials": {"a": "#000000"}, "models": {"m": {"slots": ["a"], "parts": [
                    {"name": 5, "shapes": [{"shape": "box"}]}]}}})",
                 "/models/m/parts/0/name: expected the part's name"},
        BadModel{"UnknownTopLevelKey", R"({"materials": {}, "modles": {}})",
                 "models.json: /modles: unknown key"},
        BadModel{"SlotOutOfRange", withShape(R"({"shape": "box", "slot": 2})"),
                 "/models/barrel/parts/0/shapes/0/slot: expected a slot index below 2"},
        BadModel{"UnknownShape", withShape(R"({"shape": "torus"})"),
                 "/models/barrel/parts/0/shapes/0/shape: expected box, cylinder"},
        BadModel{"MisspeltKey", withShape(R"({"shape": "box", "postion": [0, 0, 0]})"),
                 "/models/barrel/parts/0/shapes/0/postion: unknown key"},
        BadModel{"BadColour", R"({"materials": {"red": "#ff00"}})",
                 "/materials/red: expected a colour \"#rrggbb\""},
        BadModel{"UnknownMaterial",
                 R"({"materials": {}, "models": {"m": {"slots": ["red"], "parts": [
                    {"shapes": [{"shape": "box"}]}]}}})",
                 "/models/m/slots/0: no material \"red\""},
        BadModel{"ParentAfterChild",
                 R"({"materials": {"a": "#000000"}, "models": {"m": {"slots": ["a"], "parts": [
                    {"name": "x", "parent": "y", "shapes": [{"shape": "box"}]}]}}})",
                 "/models/m/parts/0/parent: expected the name of an earlier part"},
        BadModel{"ClipOfAnUnknownPart",
                 R"({"materials": {"a": "#000000"}, "models": {"m": {"slots": ["a"], "parts": [
                    {"name": "x", "shapes": [{"shape": "box"}]}],
                    "clips": {"Walk": {"leg": [[0, [0, 0, 0]]]}}}}})",
                 "/models/m/clips/Walk/leg: no part \"leg\" in this model"},
        BadModel{"ClipKeysOutOfOrder",
                 R"({"materials": {"a": "#000000"}, "models": {"m": {"slots": ["a"], "parts": [
                    {"name": "x", "shapes": [{"shape": "box"}]}],
                    "clips": {"Walk": {"x": [[0.5, [0, 0, 0]], [0.2, [1, 0, 0]]]}}}}})",
                 "/models/m/clips/Walk/x/1: expected [at, [x, y, z]] with at from 0 to 1"},
        BadModel{"TooFewSides", withShape(R"({"shape": "cylinder", "sides": 2})"),
                 "/models/barrel/parts/0/shapes/0/sides: expected an integer from 3 to 48"}),
    [](const auto& info) { return std::string(info.param.name); });

// Thousands of many-sided balls (a few MB of text) once made hundreds of MB of triangles before
// anything looked at the count; the budget is counted before a shape is made, and said once.
TEST(Models, RefuseAFileOverTheTriangleBudgetOnceBeforeMakingIt) {
    // The text of 5,000 balls is built once and used in three models, so the file asks for 15,000
    // balls, or 33,120,000 triangles at 2,208 a ball. Any one of the models is over the budget by
    // itself, so a reader that went on after the first refusal would report more than one error.
    std::string shapes;
    for (int i = 0; i < 5000; ++i)
        shapes += std::string(i ? "," : "") + R"({"shape": "sphere", "sides": 48})";
    std::string models;
    for (int m = 0; m < 3; ++m)
        models += std::string(m ? "," : "") + "\"ball" + std::to_string(m) +
                  R"(": {"slots": ["a"], "parts": [{"shapes": [)" + shapes + "]}]}";
    std::vector<std::string> errors;
    const ModelLibrary lib =
        parse(R"({"materials": {"a": "#000000"}, "models": {)" + models + "}}", errors);
    // 45 balls make 99,360 triangles and still fit; the 46th brings the sum to 101,568. Its index,
    // counted from 0, is the 45 in the path.
    ASSERT_EQ(errors.size(), 1u);
    // 48 sides make 2,208 triangles a ball: the 46th ball of the first model is one too many.
    EXPECT_EQ(errors[0], "models.json: /models/ball0/parts/0/shapes/45: the models would have more "
                         "than 100000 triangles, the most the game draws from one models file");
    EXPECT_TRUE(lib.models().empty());
}

TEST(Models, ReadOnlyARegularFileOfBoundedSize) {
    test_support::TempDir dir("pondrage_models");
    const auto big = dir.path() / "big.json";
    {
        // The inner scope closes the stream, which flushes the text to the file before anything
        // loads it.
        std::ofstream out(big, std::ios::binary);
        // 9u << 20 is 9,437,184 bytes of filler, past the limit of 8,388,608 (8 << 20). The text
        // is whole, well-formed JSON, so a complaint about its syntax cannot stand in for the one
        // about its size.
        out << R"({"materials": {"//": ")" << std::string(9u << 20, 'x') << R"("}})";
    }
    const auto pipe = dir.path() / "pipe.json";
    PONDRAGE_SKIP_ON_WEB(test_support::kNoFifos);
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // here does, so a load that opened it would hang rather than fail.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::filesystem::path file;
        const char* message;
    } cases[] = {
        {big, "big.json: larger than 8388608 bytes"},
        {pipe, "pipe.json: not a regular file"}, // never opened, so never waited on
        {dir.path(), ": not a regular file"},
        {dir.path() / "none.json", "none.json: no such file"},
    };
    for (const auto& c : cases) {
        // A fresh list for each file, so the count of one below belongs to this file alone.
        std::vector<std::string> errors;
        ModelLibrary::load(c.file, errors);
        ASSERT_EQ(errors.size(), 1u) << c.file;
        EXPECT_THAT(errors[0], HasSubstr(c.message));
    }
}

TEST(ModelCheck, NamesTheRendererThatAsksForAMissingModelOrMaterial) {
    std::vector<std::string> errors;
    // The same list goes to the scene check below, so the exact match at the end also shows that
    // the models themselves parsed without an error.
    const ModelLibrary lib = parse(withShape(R"({"shape": "box"})"), errors);
    // MeshRenderer comes in both forms: B has one object, C an array of two. The array adds an
    // index to the path, so "car" is found at MeshRenderer/1/mesh, while "barrel" at index 0 and
    // "wood" are known and give no message.
    const std::string scene = R"({"objects": [{"name": "A", "children": [
        {"name": "B", "components": {"MeshRenderer": {"mesh": "barel", "materials": ["wood", "bnad"]}}},
        {"name": "C", "components": {"MeshRenderer": [{"mesh": "barrel"}, {"mesh": "car"}]}}]}]})";
    engine::content::JsonDoc doc;
    std::string problem;
    ASSERT_TRUE(engine::content::parseJson(scene, doc, problem)) << problem;
    engine::checkSceneModels(doc.root, "Town.json", lib, errors);
    EXPECT_THAT(errors,
                ::testing::ElementsAre(
                    "Town.json: /objects/0/children/0/components/MeshRenderer/mesh: no model "
                    "\"barel\" in models.json",
                    "Town.json: /objects/0/children/0/components/MeshRenderer/materials/1: no "
                    "material \"bnad\" in models.json",
                    "Town.json: /objects/0/children/1/components/MeshRenderer/1/mesh: no model "
                    "\"car\" in models.json"));
}

TEST(GameModels, LoadCleanlyAndEveryScenesRendererFindsItsModel) {
    // The game's scenes as the loader would hand them on (its types are the game's, not in
    // this engine suite).
    std::vector<std::string> errors;
    // Collects what the check needs: the table of scene names first, then one parsed document for
    // each name, in the table's order.
    engine::content::CheckedContent checked;
    ASSERT_TRUE(engine::content::readSceneList(PONDRAGE_CONTENT_DIR, checked.table, errors));
    for (const std::string& name : checked.table) {
        std::string problem;
        const auto text = engine::content::readContentFile(
            engine::content::sceneFilePath(PONDRAGE_CONTENT_DIR, name), problem);
        ASSERT_TRUE(text) << problem;
        engine::content::CheckedContent::Scene scene{name, {}};
        ASSERT_TRUE(engine::content::parseJson(*text, scene.doc, problem)) << problem;
        checked.scenes.push_back(std::move(scene));
    }
    // The result and the list are checked apart: errors has been passed along since the scene list
    // was read, so it must be empty over the whole run.
    EXPECT_TRUE(engine::checkContentModels(PONDRAGE_CONTENT_DIR, checked, errors));
    EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST(GameModels, TheGooseHasThePartsItsAnimationTurnsAndFitsItsCollider) {
    std::vector<std::string> errors;
    const ModelLibrary lib =
        ModelLibrary::load(engine::modelsFilePath(PONDRAGE_CONTENT_DIR), errors);
    const engine::Model* goose = lib.find("goose");
    ASSERT_NE(goose, nullptr);
    for (const char* part : {"body", "neck", "head", "wingL", "wingR", "legL", "legR"})
        EXPECT_GE(goose->partIndex(part), 0) << part;
    // A part's parent is held as an index into the same parts list, so it can be compared with
    // what partIndex returns.
    EXPECT_EQ(goose->parts[goose->partIndex("head")].parent, goose->partIndex("neck"));
    // Feet on the ground under a body whose collider is 1.2 m tall, centred.
    EXPECT_NEAR(goose->boundsMin.y, -0.6f, 0.06f);
    EXPECT_GT(goose->boundsMax.z, 0.8f); // the beak leads
    // The clips its animation controller plays move it.
    for (const char* clip : {"Walk", "Walk (1)", "IdleEat", "IdleFlapWings"})
        EXPECT_TRUE(goose->clips.count(clip)) << clip;
}

} // namespace
