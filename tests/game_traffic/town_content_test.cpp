// Content rules of the town's components, as the validator and the loader report them: a
// walker's path and its picks, and the rig an aiming or reaching character needs.

#include "engine/content/scene_file.h"
#include "engine/core/type_info.h"
#include "engine/register.h"
#include "game/register.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// One scene and the verdict expected for it. The name becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct RuleCase {
    const char* name;
    const char* scene;   ///< the objects array of a scene file
    const char* message; ///< what the one error says; empty: no error
};

class TownContentTest : public ::testing::TestWithParam<RuleCase> {
protected:
    // Both sets of types go into the same registry because the scenes mix engine components such
    // as Animator with the game's own.
    TownContentTest() {
        engine::registerEngineTypes(types);
        game::registerTypes(types);
    }
    engine::TypeRegistry types;
};

// Runs one scene text through the checker. A sound scene only has to pass; a broken one must give
// a single error, so one mistake may not set off follow-on reports.
TEST_P(TownContentTest, ReportsBrokenContentNamingFileObjectAndField) {
    const RuleCase& c = GetParam();
    std::vector<std::string> errors;
    // The cases hold just the array, so it is wrapped here into the object that a scene file
    // consists of.
    const std::string text = std::string("{\"objects\": ") + c.scene + "}";
    const bool ok = engine::content::checkSceneText(text, "Town.json", types, errors);
    if (std::string(c.message).empty()) {
        EXPECT_TRUE(ok) << ::testing::PrintToString(errors);
        return;
    }
    EXPECT_FALSE(ok);
    // An ASSERT, because the lines below read errors[0], which does not exist if the list is
    // empty.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.message));
    // Checked apart from the message: most cases start their text at /components/, which leaves
    // out the object's index, so this line makes sure that the file name and the objects path come
    // first.
    EXPECT_THAT(errors[0], HasSubstr("Town.json: /objects/"));
}

// Two waypoints under "Path", an empty "Bare" path, and a character rig with a right arm.
#define TOWN_PATHS                                                                                 \
    R"({"name": "Path", "children": [{"name": "A"}, {"name": "B"}]}, {"name": "Bare"},)"
// The argument is joined to its neighbours as adjacent string literals, so it must itself be a
// literal. It lands after the Animator's comma and before the brace that closes the components, so
// it has to be at least one component entry with no comma at its end.
#define TOWN_RIG(extra)                                                                            \
    R"({"name": "Man", "components": {"Animator": {"ikPass": true}, )" extra R"(},)"               \
    R"( "children": [{"name": "RightUpperArm", "children": [{"name": "RightLowerArm",)"            \
    R"( "children": [{"name": "RightHand"}]}]}]}, {"name": "Goose"})"

// Each broken scene lacks one thing and keeps the rest sound, so the error can be pinned to one
// rule. The man without an Animator still has his RightLowerArm, and the one without a hand has
// both arm bones. A path left out and a null path give the same message. Empty waypoints are an
// error only with rand set. Entries are counted with repeats: A, B, A makes 3 against 2 children.
// A bone counts only below the object that holds the component, so a RightLowerArm beside the man
// does not help.
INSTANTIATE_TEST_SUITE_P(
    Rules, TownContentTest,
    ::testing::Values(
        RuleCase{"SoundWalker",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"path": "Path",
                   "rand": true, "waypoints": ["Path/A", "Path/B"]}}}])",
                 ""},
        RuleCase{"WalkerWithoutPath",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"speed": 2}}}])",
                 "/components/MyWayPoint/path: a walker needs a path object"},
        RuleCase{"WalkerWithNullPath",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"path": null}}}])",
                 "/components/MyWayPoint/path: a walker needs a path object"},
        RuleCase{"PathWithoutChildren",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"path": "Bare"}}}])",
                 "/components/MyWayPoint/path: the path object has no children"},
        RuleCase{"RandomWithEmptyWaypoints",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"path": "Path",
                   "rand": true, "waypoints": []}}}])",
                 "/components/MyWayPoint/waypoints: a random walker draws from"},
        RuleCase{"EmptyWaypointsWithoutRandomIsFine",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"path": "Path",
                   "waypoints": []}}}])",
                 ""},
        RuleCase{"MoreWaypointsThanChildren",
                 "[" TOWN_PATHS R"({"name": "W", "components": {"MyWayPoint": {"path": "Path",
                   "rand": true, "waypoints": ["Path/A", "Path/B", "Path/A"]}}}])",
                 "holds 3 entries but the path has only 2 children"},
        RuleCase{"SoundAim", "[" TOWN_RIG(R"("AimScript": {"Target": "Goose"})") "]", ""},
        RuleCase{"AimWithoutAnimator",
                 R"([{"name": "Man", "components": {"AimScript": {"Target": "Goose"}},
                   "children": [{"name": "RightLowerArm"}]}, {"name": "Goose"}])",
                 "/components/AimScript: needs an Animator on the same object"},
        RuleCase{"AimWithoutTheBone",
                 R"([{"name": "Man", "components": {"Animator": {}, "AimScript": {"Target":
                   "Goose"}}, "children": [{"name": "Hips", "children": [{"name": "LeftLowerArm"}]}]},
                   {"name": "Goose"}])",
                 "/components/AimScript: the rig has no bone \"RightLowerArm\""},
        RuleCase{"AimBoneOfASiblingDoesNotCount",
                 R"([{"name": "Man", "components": {"Animator": {}, "AimScript": {"Target":
                   "Goose"}}}, {"name": "RightLowerArm"}, {"name": "Goose"}])",
                 "the rig has no bone \"RightLowerArm\""},
        RuleCase{"SoundReach", "[" TOWN_RIG(R"("IKHandling": {"IKTarget": "Goose"})") "]", ""},
        RuleCase{"ReachWithoutAHand",
                 R"([{"name": "Man", "components": {"Animator": {}, "IKHandling": {"IKTarget":
                   "Goose"}}, "children": [{"name": "RightUpperArm", "children": [{"name":
                   "RightLowerArm"}]}]}, {"name": "Goose"}])",
                 "/components/IKHandling: the rig has no bone \"RightHand\""},
        RuleCase{"LookAtWithoutTarget", R"([{"name": "Man", "components": {"MyLookAt": {}}}])",
                 "required field \"target\" of MyLookAt is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
