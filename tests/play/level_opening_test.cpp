// What a player sees as a level opens: the objective box's first drawn frame already holds the
// level's objective and one steering control, and the tutorial names the steering on screen.
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "gameplay_run.h"
#include "tests/support/param_name.h"

#include <gtest/gtest.h>
#include <string>

using play_test::GamePlayRun;

namespace {

constexpr const char* kSteering[] = {"GoatControls/Wheel", "GoatControls/LeftRight",
                                     "GoatControls/Joystick"};

struct Steering {
    const char* name;
    int mode; ///< 1: on-screen pedals and a steering choice; else the stick
    bool wheel;
    bool tilt;
    const char* control; ///< what is on screen to steer with, if anything
    const char* hint;    ///< a word the tutorial must use
};

class TutorialHint : public GamePlayRun, public ::testing::WithParamInterface<Steering> {
protected:
    void SetUp() override { mode_ = game::GameConstants::activeMode; }
    void TearDown() override { game::GameConstants::activeMode = mode_; }
    void choose(const Steering& s) {
        game::GameConstants::activeMode = s.mode;
        engine::VehicleSettings& v = *engine().service<engine::VehicleSettings>();
        v.useSteeringWheel = s.wheel;
        v.useTilt = s.tilt;
    }
    std::string tutorialText() {
        return object("Canvas/Tutorial/Text").getComponent<engine::Label>()->text();
    }
    int mode_ = 0;
};

const Steering kChoices[] = {
    {"wheel", 1, true, false, "GoatControls/Wheel", "wheel"},
    {"arrow buttons", 1, false, false, "GoatControls/LeftRight", "arrow buttons"},
    {"tilt", 1, false, true, nullptr, "Tilt"},
    {"stick", 0, true, false, "GoatControls/Joystick", "stick"},
};

} // namespace

TEST_F(GamePlayRun, FirstDrawnFrameOfLevelTwoShowsItsObjectiveAndOneSteeringControl) {
    open(2, false);
    // The box reads the level's goal, not its placeholder.
    EXPECT_TRUE(shown("Canvas/ObjectiveBox"));
    EXPECT_EQ(object("Canvas/ObjectiveBox/Text").getComponent<engine::Label>()->text(),
              "Attack into 2 Cars and each car explode on 3 hits !");
    int controls = 0;
    for (const char* c : kSteering)
        controls += shown(c) ? 1 : 0;
    EXPECT_EQ(controls, 1);
}

TEST_P(TutorialHint, NamesTheSteeringOnScreen) {
    open(1, false);
    choose(GetParam());
    feed_->press("Canvas/ObjectiveBox/Close");
    frames(2);
    ASSERT_TRUE(shown("Canvas/Tutorial"));
    EXPECT_NE(tutorialText().find(GetParam().hint), std::string::npos) << tutorialText();
    for (const char* c : kSteering)
        EXPECT_EQ(shown(c), GetParam().control && std::string(c) == GetParam().control) << c;
}

TEST_P(TutorialHint, FollowsASwitchWhileItIsShown) {
    open(1);
    ASSERT_TRUE(shown("Canvas/Tutorial"));
    choose(GetParam());
    frames(1);
    EXPECT_NE(tutorialText().find(GetParam().hint), std::string::npos) << tutorialText();
}

INSTANTIATE_TEST_SUITE_P(Choices, TutorialHint, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return test_support::paramName(info.param.name); });
