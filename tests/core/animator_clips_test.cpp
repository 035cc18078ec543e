// The state machine's pose clips: a bool parameter plays its clip forward and, cleared, back;
// clips on one part add up; speed scales them and 0 holds them; a clip that cannot play is
// reported and left out.
#include "core_fixture.h"
#include "engine/anim/animation.h"

#include <string>

using coretest::CoreTest;
using coretest::kFrame;

namespace {

// Each test loads a gate and its arm through build, sets the animator's parameters or speed, runs
// a number of 1/60 s frames and reads the arm's local pose. The clip lists run in parallel, so one
// index across them describes one clip. Both animator and arm are null until build has run.
class AnimatorClips : public CoreTest {
protected:
    void SetUp() override { engine.types().add<engine::Animator>(); }

    /// A gate: the animator on its root, the arm a child; `setUp` adds the clips.
    void build(const std::function<void(engine::Animator&, engine::Object& arm)>& setUp) {
        addScene("S", [this, setUp](engine::Scene& s) {
            engine::Object& gate = s.createObject("Gate");
            engine::Object& arm = s.createObject("Arm", &gate);
            arm.setLocalPosition({1.0f, 0.0f, 0.0f});
            animator = &gate.addComponent<engine::Animator>();
            animator->parameters = {"open", "up"};
            setUp(*animator, arm);
        });
        engine.loadSceneNow("S");
        frames(1);
        this->arm = engine.findObject("Gate/Arm");
    }
    float yaw() const { return arm->localEulerAngles().y; }

    engine::Animator* animator = nullptr;
    engine::Object* arm = nullptr;
    engine::Object* elsewhere = nullptr;
};

// One clip that turns the arm 90 degrees about y in 1 s, or 1.5 degrees a frame at normal speed.
// It replaces the lists it sets, so further clips have to be appended after it.
void swing(engine::Animator& a, engine::Object& arm) {
    a.clipParameters = {"open"};
    a.clipParts = {engine::Ref<engine::Object>(&arm)};
    a.clipTurns = {{0.0f, 90.0f, 0.0f}};
    a.clipSeconds = {1.0f};
}

} // namespace

TEST_F(AnimatorClips, ParameterPlaysTheClipForwardAndClearedBack) {
    build(swing);
    frames(30);
    EXPECT_NEAR(yaw(), 0.0f, 1e-3f) << "nothing plays while the parameter is clear";
    animator->setBool("open", true);
    // 30 frames are 0.5 s of the 1 s clip, hence 45 degrees.
    frames(30);
    EXPECT_NEAR(yaw(), 45.0f, 1.0f) << "half way through, half way round";
    // That makes 70 frames, 10 more than the clip needs: playback running on past the end would
    // show about 105 degrees.
    frames(40);
    EXPECT_NEAR(yaw(), 90.0f, 1e-2f) << "held at the end";
    animator->setBool("open", false);
    frames(70);
    EXPECT_NEAR(yaw(), 0.0f, 1e-2f) << "played back to the authored pose";
    EXPECT_NEAR(arm->localPosition().x, 1.0f, 1e-5f);
}

TEST_F(AnimatorClips, SpeedScalesPlaybackAndZeroHoldsThePose) {
    build(swing);
    animator->speed = 2.0f;
    animator->setBool("open", true);
    frames(30);
    EXPECT_NEAR(yaw(), 90.0f, 1e-2f);
    animator->setBool("open", false);
    // At double speed 15 frames take back 0.5 s of the clip, which leaves the arm near 45 degrees.
    frames(15);
    const float stopped = yaw();
    animator->speed = 0.0f;
    frames(60);
    EXPECT_FLOAT_EQ(yaw(), stopped);
    // The pose has to be caught between the two ends; resting at 0 or 90 degrees it would stay put
    // at any speed, and the check above would prove nothing.
    EXPECT_GT(stopped, 10.0f);
    EXPECT_LT(stopped, 80.0f);
}

TEST_F(AnimatorClips, ClipsOnOnePartAddUp) {
    build([](engine::Animator& a, engine::Object& arm) {
        swing(a, arm);
        a.clipParameters.push_back("up");
        a.clipParts.emplace_back(&arm);
        a.clipTurns.push_back({0.0f, 0.0f, 0.0f});
        // The moves list is written whole because swing leaves it unset; the zero entry keeps clip
        // 0 in step with the other lists.
        a.clipMoves = {{0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}};
        a.clipSeconds.push_back(0.5f);
    });
    animator->setBool("open", true);
    animator->setBool("up", true);
    frames(70);
    EXPECT_NEAR(yaw(), 90.0f, 1e-2f);
    // Moves are offsets from the authored position: y goes from 0 to 2 while x keeps its 1.
    EXPECT_NEAR(arm->localPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(arm->localPosition().x, 1.0f, 1e-4f);
}

TEST_F(AnimatorClips, AClipThatCannotPlayIsReportedAndLeftOut) {
    build([this](engine::Animator& a, engine::Object& arm) {
        swing(a, arm);
        // A second clip with no length, and a third on an object outside the gate.
        engine::Object& other = arm.scene().createObject("Elsewhere");
        a.clipParameters = {"open", "up", "open"};
        a.clipParts = {engine::Ref<engine::Object>(&arm), engine::Ref<engine::Object>(&arm),
                       engine::Ref<engine::Object>(&other)};
        a.clipTurns = {{0.0f, 90.0f, 0.0f}, {90.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f}};
        a.clipSeconds = {1.0f, 0.0f, 1.0f};
        elsewhere = &other;
    });
    const auto warnings = sink.texts("warn");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("clip 1 (\"up\") has no length"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("clip 2 (\"open\") moves a part that is not its object's"),
              std::string::npos)
        << warnings[1];
    animator->setBool("open", true);
    animator->setBool("up", true);
    frames(70);
    EXPECT_NEAR(yaw(), 90.0f, 1e-2f) << "the good clip still plays";
    // Clip 1 would have turned the arm about x, an axis the good clip leaves alone.
    EXPECT_NEAR(arm->localEulerAngles().x, 0.0f, 1e-2f);
    EXPECT_NEAR(elsewhere->localEulerAngles().y, 0.0f, 1e-3f);
}
