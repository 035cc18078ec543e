// Transform conventions: Euler angles, local and world space, look-at and rotations.
#include "core_fixture.h"
#include "engine/base/math.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <functional>
#include <vector>

using coretest::CoreTest;
using engine::Quat;
using engine::Vec3;

namespace {

constexpr float kTol = 1e-4f;

::testing::AssertionResult near(const Vec3& a, const Vec3& b, float tol = kTol) {
    // The tolerance is a distance, not a limit for each component. A NaN in either vector makes
    // the comparison false and so fails the check.
    if (glm::length(a - b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

/// Euler angles compared on the circle, so 359.9999 matches 0.
::testing::AssertionResult nearAngles(const Vec3& a, const Vec3& b, float tol = 0.01f) {
    for (int i = 0; i < 3; ++i) {
        // Whole turns drop out here, and the line below takes the shorter way round: a difference
        // of 359 counts as 1 degree.
        const float d = std::fmod(std::abs(a[i] - b[i]), 360.0f);
        if (std::min(d, 360.0f - d) > tol)
            return ::testing::AssertionFailure()
                   << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                   << ", " << b.z << ")";
    }
    return ::testing::AssertionSuccess();
}

/// Same rotation: q and -q are the same turn.
::testing::AssertionResult sameTurn(const Quat& a, const Quat& b) {
    // For unit quaternions the dot product is the cosine of half the angle between the turns, and
    // the outer abs drops its sign. A tolerance of 1e-4 on that cosine lets about 1.6 degrees
    // through, so finer checks compare rotated vectors instead.
    if (std::abs(std::abs(glm::dot(a, b)) - 1.0f) <= kTol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ, dot " << glm::dot(a, b);
}

const Vec3 kDown{0.0f, -1.0f, 0.0f};
const Vec3 kLeft{-1.0f, 0.0f, 0.0f};
const Vec3 kBack{0.0f, 0.0f, -1.0f};
// Sine and cosine of 45 degrees.
const float kH = std::sqrt(0.5f);

// Angles are in degrees, with x as pitch, y as yaw and z as roll. Turning in by euler must give
// out.
struct EulerCase {
    const char* name;
    Vec3 euler;
    Vec3 in;
    Vec3 out;
};

class EulerConvention : public ::testing::TestWithParam<EulerCase> {};

} // namespace

TEST_P(EulerConvention, RotatesVectorsAsYawAfterPitchAfterRoll) {
    const EulerCase& c = GetParam();
    EXPECT_TRUE(near(engine::eulerToQuat(c.euler) * c.in, c.out));
    // The same through an object's transform.
    test_support::TestEngine e;
    // The scene refers to the engine, which is declared first and therefore outlives it.
    engine::Scene s(e, "S");
    engine::Object& o = s.createObject("O");
    o.setEulerAngles(c.euler);
    EXPECT_TRUE(near(o.transformDirection(c.in), c.out));
}

// Positive yaw turns right, positive pitch turns down and positive roll lifts the right side. In
// "AllThree" the 60 degree roll leaves forward alone, so it is missing from the expected value:
// the pitch of 30 gives (0, -0.5, 0.866), and the yaw of 45 then gives (0.612, -0.5, 0.612).
INSTANTIATE_TEST_SUITE_P(
    Core, EulerConvention,
    ::testing::Values(
        EulerCase{"Identity", {0, 0, 0}, engine::kForward, engine::kForward},
        EulerCase{"YawRightTurnsForwardToRight", {0, 90, 0}, engine::kForward, engine::kRight},
        EulerCase{"YawLeftTurnsForwardToLeft", {0, -90, 0}, engine::kForward, kLeft},
        EulerCase{"YawHalfTurn", {0, 180, 0}, engine::kForward, kBack},
        EulerCase{"YawTurnsRightToBack", {0, 90, 0}, engine::kRight, kBack},
        EulerCase{"PitchDownTurnsForwardDown", {90, 0, 0}, engine::kForward, kDown},
        EulerCase{"PitchUpTurnsForwardUp", {-90, 0, 0}, engine::kForward, engine::kUp},
        EulerCase{"PitchHalfway", {45, 0, 0}, engine::kForward, Vec3{0, -kH, kH}},
        EulerCase{"RollTurnsRightToUp", {0, 0, 90}, engine::kRight, engine::kUp},
        EulerCase{"RollTurnsUpToLeft", {0, 0, 90}, engine::kUp, kLeft},
        EulerCase{"RollLeavesForward", {0, 0, 90}, engine::kForward, engine::kForward},
        // Order: pitch then yaw. Pitch first tips up onto forward, the yaw then turns it right;
        // the other order would leave up on forward.
        EulerCase{"PitchThenYawOnUp", {90, 90, 0}, engine::kUp, engine::kRight},
        EulerCase{"PitchThenYawOnForward", {90, 90, 0}, engine::kForward, kDown},
        // Roll first: right goes up, and the yaw leaves up alone.
        EulerCase{"RollThenYaw", {0, 90, 90}, engine::kRight, engine::kUp},
        // Roll first, then pitch: right goes up, the pitch tips up onto forward.
        EulerCase{"RollThenPitch", {90, 0, 90}, engine::kRight, engine::kForward},
        EulerCase{"AllThree",
                  {30, 45, 60},
                  engine::kForward,
                  Vec3{std::sin(glm::radians(45.0f)) * std::cos(glm::radians(30.0f)),
                       -std::sin(glm::radians(30.0f)),
                       std::cos(glm::radians(45.0f)) * std::cos(glm::radians(30.0f))}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The angles in set may be any size or sign, while read is the equivalent triple expected back,
// each angle from 0 up to but not including 360.
struct ReadBackCase {
    const char* name;
    Vec3 set;
    Vec3 read;
};

class EulerReadBack : public ::testing::TestWithParam<ReadBackCase> {};

} // namespace

TEST_P(EulerReadBack, AnglesReadBackInZeroTo360) {
    const ReadBackCase& c = GetParam();
    const Vec3 r = engine::quatToEuler(engine::eulerToQuat(c.set));
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(r[i], 0.0f);
        EXPECT_LT(r[i], 360.0f);
    }
    // The first check fixes which of several equivalent triples is returned, the second that it
    // still stands for the turn that was set. Both are needed since the numbers may differ
    // completely, as when 120, 0, 0 comes back as 60, 180, 180.
    EXPECT_TRUE(nearAngles(r, c.read));
    EXPECT_TRUE(sameTurn(engine::eulerToQuat(r), engine::eulerToQuat(c.set)));
}

// Pitches beyond vertical fold back: tipping forward by 120 degrees points the same way as facing
// backwards, pitched down 60 and upside down, hence yaw 180 and roll 180. A pitch of -80 has not
// passed vertical and simply reads as 280.
INSTANTIATE_TEST_SUITE_P(
    Core, EulerReadBack,
    ::testing::Values(ReadBackCase{"Zero", {0, 0, 0}, {0, 0, 0}},
                      ReadBackCase{"Plain", {10, 20, 30}, {10, 20, 30}},
                      ReadBackCase{"NegativePitch", {-30, 0, 0}, {330, 0, 0}},
                      ReadBackCase{"NegativeYaw", {0, -90, 0}, {0, 270, 0}},
                      ReadBackCase{"NegativeRoll", {0, 0, -45}, {0, 0, 315}},
                      ReadBackCase{"OverAFullTurn", {10, 400, -20}, {10, 40, 340}},
                      ReadBackCase{"HalfTurnYaw", {0, 180, 0}, {0, 180, 0}},
                      ReadBackCase{"PitchPastVertical", {120, 0, 0}, {60, 180, 180}},
                      ReadBackCase{"JustBelowZero", {0, -0.001f, 0}, {0, 359.999f, 0}},
                      ReadBackCase{"AllMixed", {-80, 250, 170}, {280, 250, 170}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the nose straight up or down, yaw and roll turn about the same vertical line, so many pairs
// of them describe one rotation. The test therefore compares the turns and the range of the
// angles, but not the angles themselves.
TEST(CoreMath, EulerReadBackAtStraightUpOrDownIsTheSameTurn) {
    for (float pitch : {90.0f, -90.0f})
        for (float yaw : {0.0f, 30.0f, 200.0f})
            for (float roll : {0.0f, 45.0f}) {
                const Quat q = engine::eulerToQuat({pitch, yaw, roll});
                const Vec3 r = engine::quatToEuler(q);
                EXPECT_TRUE(sameTurn(engine::eulerToQuat(r), q))
                    << pitch << " " << yaw << " " << roll << " read " << r.x << " " << r.y << " "
                    << r.z;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_GE(r[i], 0.0f);
                    EXPECT_LT(r[i], 360.0f);
                }
            }
}

TEST(CoreMath, YawAloneIsTheYawOfTheFullReadBackBitForBit) {
    // Vehicles keep their heading from the yaw alone: it must be the very value the full read-back
    // gives, at gimbal lock too, or a set-upright car would drift from where it was.
    for (float pitch : {0.0f, 15.0f, -60.0f, 89.99f, 90.0f, -90.0f, 120.0f})
        for (float yaw : {0.0f, 0.001f, 90.0f, 179.9f, 180.0f, 275.5f, -0.001f})
            for (float roll : {0.0f, 30.0f, -170.0f}) {
                const Quat q = engine::eulerToQuat({pitch, yaw, roll});
                // EXPECT_EQ allows no rounding difference between the two functions. At a pitch of
                // 120 both must also agree on the yaw after folding, which is half a turn away
                // from the one that was set.
                EXPECT_EQ(engine::quatYaw(q), engine::quatToEuler(q).y)
                    << pitch << " " << yaw << " " << roll;
            }
    // An unnormalised rotation reads the same as its normalised self.
    const Quat q = engine::eulerToQuat({10, 200, 30});
    EXPECT_EQ(engine::quatYaw(q * 3.0f), engine::quatToEuler(q * 3.0f).y);
}

TEST(CoreMath, EulerReadBackCloseToStraightUpOrDownKeepsTheTurn) {
    // Cameras and arms read angles back, change one and write them again: near-vertical pitches
    // must survive that.
    for (float pitch : {80.0f, 88.0f, 89.0f, 89.2f, 89.5f, 89.9f, 89.99f, 90.0f})
        for (float sign : {1.0f, -1.0f})
            for (float yaw : {0.0f, 30.0f, 200.0f})
                for (float roll : {0.0f, 45.0f, 170.0f}) {
                    const Quat q = engine::eulerToQuat({sign * pitch, yaw, roll});
                    const Quat back = engine::eulerToQuat(engine::quatToEuler(q));
                    // Three axes are compared because a single vector cannot show a turn about
                    // itself. The limit of 2e-3 on unit vectors is about 0.11 degrees, much
                    // tighter than sameTurn, which could not tell a pitch of 89.2 from 89.99.
                    for (const Vec3& v : {engine::kForward, engine::kUp, engine::kRight})
                        EXPECT_TRUE(near(back * v, q * v, 2e-3f))
                            << sign * pitch << " " << yaw << " " << roll;
                }
}

TEST(CoreMath, WrapDegrees) {
    // For -1e-7 plain addition will not do: floats near 360 are about 3e-5 apart, so 360 - 1e-7
    // rounds to 360 itself, which is outside the range. The result has to be 0.
    const std::pair<float, float> cases[] = {{0, 0},    {360, 0},    {-90, 270},      {725, 5},
                                             {-360, 0}, {-1e-7f, 0}, {359.5f, 359.5f}};
    for (const auto& [in, out] : cases) {
        const float w = engine::wrapDegrees(in);
        EXPECT_NEAR(w, out, 1e-3f) << in;
        // The tolerance above would accept -1e-7 returned unchanged, so the range is checked on
        // its own.
        EXPECT_GE(w, 0.0f);
        EXPECT_LT(w, 360.0f);
    }
}

TEST(CoreMath, AngleAxisWithAZeroAxisIsNoTurn) {
    // A zero axis has no direction and normalising it would divide by zero, so the expected result
    // is the identity. Quat takes w first, which makes {1, 0, 0, 0} no turn.
    EXPECT_TRUE(sameTurn(engine::angleAxis(90.0f, Vec3{0.0f}), Quat{1, 0, 0, 0}));
    // An axis five units long must give the same quarter turn as a unit axis.
    EXPECT_TRUE(near(engine::angleAxis(90.0f, Vec3{0, 5, 0}) * engine::kForward, engine::kRight));
}

// ---------------------------------------------------------------- local and world

namespace {

// Fixture with a root object and one child under it. The poses are left at their defaults, so
// until a test moves the parent, the child's local and world poses agree.
class Transforms : public CoreTest {
protected:
    engine::Scene* scene = nullptr;
    engine::Object* parent = nullptr;
    engine::Object* child = nullptr;

    void SetUp() override {
        addScene("S", [this](engine::Scene& s) {
            parent = &s.createObject("Parent");
            child = &s.createObject("Child", parent);
        });
        // The load runs the builder above before it returns, so parent and child are set by the
        // time a test body starts.
        engine.loadSceneNow("S");
        scene = engine.activeScene();
    }
};

} // namespace

TEST_F(Transforms, ChildPoseFollowsItsParent) {
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalEulerAngles({0, 90, 0});
    child->setLocalPosition({0, 0, 2});
    child->setLocalEulerAngles({0, 90, 0});
    // The parent's yaw turns the child's offset (0, 0, 2) into (2, 0, 0), and adding the parent's
    // position gives 12. The two yaws of 90 add up to 180, so the child faces back and its right
    // is world left.
    EXPECT_TRUE(near(child->position(), {12, 0, 0}));
    EXPECT_TRUE(near(child->forward(), kBack));
    EXPECT_TRUE(nearAngles(child->eulerAngles(), {0, 180, 0}));
    EXPECT_TRUE(nearAngles(child->localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(near(child->right(), kLeft));
    EXPECT_TRUE(near(child->up(), engine::kUp));
}

// World poses are cached: a move of the root, by any setter, after every pose below was read,
// must still reach the grandchild; a root reads its own new pose at once.
TEST_F(Transforms, EveryMoveOfARootReachesCachedDescendants) {
    engine::Object& grandchild = scene->createObject("Grandchild", child);
    child->setLocalPosition({0, 0, 2});
    grandchild.setLocalPosition({1, 0, 0});
    // The moves run one after another on the same parent, each starting from the pose the last one
    // left. Add an entry here for any new way of moving a root.
    const std::vector<std::function<void()>> moves = {
        [&] {
            parent->setPosition({5, 0, 0});
        },
        [&] {
            parent->setLocalPosition({5, 1, 0});
        },
        [&] {
            parent->setRotation(engine::eulerToQuat({0, 90, 0}));
        },
        [&] {
            parent->setLocalEulerAngles({0, 180, 0});
        },
        [&] {
            parent->setLocalScale({2, 2, 2});
        },
        [&] {
            parent->translate({0, 0, 3});
        },
        [&] { parent->rotate(engine::kUp, 45.0f); },
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        (void)parent->position();
        (void)grandchild.position();
        // Both poses were read just before, so their caches are filled and a setter that failed to
        // mark them as out of date would show up below.
        moves[i]();
        EXPECT_TRUE(near(parent->position(), parent->localPosition())) << "move " << i;
        EXPECT_TRUE(sameTurn(parent->rotation(), parent->localRotation())) << "move " << i;
        // Worked out from local values and the root alone, so the expectation follows the
        // accumulated moves and does not read the world pose of the child. The child's own scale
        // is left out because it is still 1.
        const Vec3 expected = parent->transformPoint(
            child->localPosition() + child->localRotation() * grandchild.localPosition());
        EXPECT_TRUE(near(grandchild.position(), expected)) << "move " << i;
    }
    // Taken out from under its parent without keeping its pose: its local pose is now its world.
    (void)grandchild.position();
    // The read before this fills the cache with the old world pose, which must not outlive the
    // change of parent.
    grandchild.setParent(nullptr, false);
    EXPECT_TRUE(near(grandchild.position(), {1, 0, 0}));
}

TEST_F(Transforms, ParentScaleStretchesChildOffsets) {
    parent->setLocalScale({2, 2, 2});
    child->setLocalPosition({0, 1, 0});
    EXPECT_TRUE(near(child->position(), {0, 2, 0}));
    EXPECT_TRUE(near(child->lossyScale(), {2, 2, 2}));
    // Writing a world position has to divide by the parent's scale: 6 / 2 = 3.
    child->setPosition({0, 6, 0});
    EXPECT_TRUE(near(child->localPosition(), {0, 3, 0}));
}

TEST_F(Transforms, SettingWorldPoseWritesTheLocalPose) {
    parent->setLocalPosition({0, 5, 0});
    parent->setLocalEulerAngles({0, 0, 90});
    child->setPosition({1, 5, 0});
    child->setRotation(Quat{1, 0, 0, 0});
    EXPECT_TRUE(near(child->position(), {1, 5, 0}));
    // The parent's roll turned its right onto up: a world step to the right is local -y.
    EXPECT_TRUE(near(child->localPosition(), {0, -1, 0}));
    EXPECT_TRUE(sameTurn(child->rotation(), Quat{1, 0, 0, 0}));
    // To stand upright in the world the child must undo its parent's roll of 90, and -90 reads
    // back as 270.
    EXPECT_TRUE(nearAngles(child->localEulerAngles(), {0, 0, 270}));
}

TEST_F(Transforms, PointsAndDirectionsRoundTrip) {
    parent->setLocalPosition({3, -2, 7});
    parent->setLocalEulerAngles({20, 130, 10});
    // Uneven scale on purpose: points are stretched by it, while the direction below must come out
    // equal to the parent's unit forward.
    parent->setLocalScale({1, 2, 0.5f});
    const Vec3 local{0.5f, -4, 9};
    const Vec3 world = parent->transformPoint(local);
    EXPECT_TRUE(near(parent->inverseTransformPoint(world), local));
    const Vec3 dir = parent->transformDirection(engine::kForward);
    EXPECT_TRUE(near(dir, parent->forward()));
    EXPECT_TRUE(near(parent->inverseTransformDirection(dir), engine::kForward));
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalEulerAngles({0, 90, 0});
    engine::Object& box = scene->createObject("Box");
    box.setLocalPosition({0, 1, 0});
    // By default the world pose is kept, so the local pose is rewritten and the box stays at (0,
    // 1, 0) although its new parent is turned and 10 units away.
    box.setParent(parent);
    EXPECT_EQ(box.parent(), parent);
    EXPECT_TRUE(near(box.position(), {0, 1, 0}));
    EXPECT_TRUE(sameTurn(box.rotation(), Quat{1, 0, 0, 0}));

    engine::Object& crate = scene->createObject("Crate");
    crate.setLocalPosition({0, 0, 1});
    // With false the local pose is kept instead and the crate jumps: the parent's yaw turns (0, 0,
    // 1) into (1, 0, 0), and its position makes that 11.
    crate.setParent(parent, false);
    EXPECT_TRUE(near(crate.localPosition(), {0, 0, 1}));
    EXPECT_TRUE(near(crate.position(), {11, 0, 0}));

    box.setParent(nullptr);
    EXPECT_EQ(box.parent(), nullptr);
    EXPECT_TRUE(near(box.position(), {0, 1, 0}));
    // After going in and out of a parent the object must still be found by name, as the same
    // object.
    EXPECT_EQ(engine.findObject("Box"), &box);
}

TEST_F(Transforms, ReparentingUnderItsOwnDescendantIsRefused) {
    // Accepting this would close a loop in which each object is the other's parent. The call
    // returns normally and leaves both links as they were.
    parent->setParent(child);
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(child->parent(), parent);
}

TEST_F(Transforms, TranslateInOwnOrWorldAxes) {
    parent->setLocalEulerAngles({0, 90, 0});
    // Without a space argument the step is along the object's own axes, and after a yaw of 90 its
    // forward is world +x. The next call moves along world z whatever the rotation.
    parent->translate({0, 0, 1});
    EXPECT_TRUE(near(parent->position(), {1, 0, 0}));
    parent->translate({0, 0, 1}, engine::Space::World);
    EXPECT_TRUE(near(parent->position(), {1, 0, 1}));
}

// ---------------------------------------------------------------- look-at and rotations

namespace {

// from and target are world positions. They must differ, and worldUp must not be parallel to the
// line between them, or the checks on up and right have no answer.
struct LookCase {
    const char* name;
    Vec3 from;
    Vec3 target;
    Vec3 worldUp;
};

class LookAt : public Transforms, public ::testing::WithParamInterface<LookCase> {};

} // namespace

TEST_P(LookAt, ForwardPointsAtTheTargetAndUpLeansToWorldUp) {
    const LookCase& c = GetParam();
    child->setPosition(c.from);
    child->lookAt(c.target, c.worldUp);
    const Vec3 f = glm::normalize(c.target - c.from);
    EXPECT_TRUE(near(child->forward(), f));
    // Up is perpendicular to forward and on world up's side; right is level with world up.
    EXPECT_NEAR(glm::dot(child->up(), f), 0.0f, kTol);
    EXPECT_GT(glm::dot(child->up(), c.worldUp), 0.0f);
    EXPECT_NEAR(glm::dot(child->right(), c.worldUp), 0.0f, kTol);
    // Up cross forward is right, which fixes the handedness of the axes.
    EXPECT_TRUE(near(glm::cross(child->up(), child->forward()), child->right()));
}

// "SideUp" takes +x as world up, so a version that assumed +y would fail. There the line of sight
// (0, 0.6, 0.8) is perpendicular to it, so the child's up is +x itself.
INSTANTIATE_TEST_SUITE_P(
    Core, LookAt,
    ::testing::Values(LookCase{"Right", {0, 0, 0}, {10, 0, 0}, engine::kUp},
                      LookCase{"BehindAndAbove", {1, 1, 1}, {1, 5, -3}, engine::kUp},
                      LookCase{"DownAtAnAngle", {0, 10, 0}, {3, 0, 4}, engine::kUp},
                      LookCase{"SideUp", {0, 0, 0}, {0, 3, 4}, engine::kRight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transforms, LookAtRightReadsAsYaw90) {
    child->lookAt({10, 0, 0});
    EXPECT_TRUE(nearAngles(child->eulerAngles(), {0, 90, 0}));
    // The second look replaces the first rather than adding to it: the yaw is back at 0. Looking
    // down reads as a positive pitch, here 45 since the target is as far below as it is ahead.
    child->lookAt({0, -10, 10});
    EXPECT_TRUE(nearAngles(child->eulerAngles(), {45, 0, 0}));
}

TEST_F(Transforms, LookAtUnderARotatedParentWorksInWorldSpace) {
    parent->setLocalEulerAngles({0, 0, 90});
    parent->setLocalPosition({5, 0, 0});
    child->setLocalPosition({0, 0, 0});
    // The child sits at its parent's position (5, 0, 0), so the target is straight ahead along
    // world z. Its up must be world up, which means the local rotation has to cancel the parent's
    // roll.
    child->lookAt({5, 0, 10});
    EXPECT_TRUE(near(child->forward(), engine::kForward));
    EXPECT_TRUE(near(child->up(), engine::kUp));
}

TEST_F(Transforms, LookAtStraightUpOrAtItselfStaysSound) {
    // The line of sight is parallel to world up here, so the roll is undefined and just forward is
    // checked.
    child->lookAt({0, 10, 0});
    EXPECT_TRUE(near(child->forward(), engine::kUp));
    const Quat before = child->rotation();
    // A target at the object's own position gives no direction, so the rotation is expected to
    // stay as it was.
    child->lookAt(child->position());
    EXPECT_TRUE(sameTurn(child->rotation(), before));
}

namespace {

struct RotateCase {
    const char* name;
    Vec3 startEuler;
    Vec3 axis;
    float degrees;
    engine::Space space;
    Vec3 forward; ///< forward afterwards
};

class RotateAboutAxis : public Transforms, public ::testing::WithParamInterface<RotateCase> {};

} // namespace

TEST_P(RotateAboutAxis, TurnsAboutOwnOrWorldAxes) {
    const RotateCase& c = GetParam();
    // Sets the starting pose in world angles, so that Self and World can be compared from the same
    // start.
    child->setEulerAngles(c.startEuler);
    child->rotate(c.axis, c.degrees, c.space);
    EXPECT_TRUE(near(child->forward(), c.forward));
}

// In "PitchSelfWhenYawed" the object's own right has become world back, and turning about it tips
// forward down. In "PitchWorldWhenYawed" forward already lies along world right, the axis of the
// turn, so it does not move.
INSTANTIATE_TEST_SUITE_P(
    Core, RotateAboutAxis,
    ::testing::Values(
        RotateCase{"YawSelf", {0, 0, 0}, engine::kUp, 90, engine::Space::Self, engine::kRight},
        RotateCase{"YawWorld", {0, 0, 0}, engine::kUp, 90, engine::Space::World, engine::kRight},
        // Rolled onto its side, its own up is world left: a turn about it swings forward up...
        RotateCase{
            "YawSelfWhenRolled", {0, 0, 90}, engine::kUp, 90, engine::Space::Self, engine::kUp},
        // ...while a turn about world up still swings it right.
        RotateCase{"YawWorldWhenRolled",
                   {0, 0, 90},
                   engine::kUp,
                   90,
                   engine::Space::World,
                   engine::kRight},
        RotateCase{
            "PitchSelfWhenYawed", {0, 90, 0}, engine::kRight, 90, engine::Space::Self, kDown},
        RotateCase{"PitchWorldWhenYawed",
                   {0, 90, 0},
                   engine::kRight,
                   90,
                   engine::Space::World,
                   engine::kRight},
        RotateCase{"NegativeAngle", {0, 0, 0}, engine::kUp, -90, engine::Space::Self, kLeft}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transforms, RotateByEulerAnglesInOwnOrWorldAxes) {
    child->setEulerAngles({0, 90, 0});
    child->rotate(Vec3{90, 0, 0});
    EXPECT_TRUE(near(child->forward(), kDown));
    // Back to the same start, because the turn above has already changed the rotation.
    child->setEulerAngles({0, 90, 0});
    child->rotate(Vec3{90, 0, 0}, engine::Space::World);
    EXPECT_TRUE(near(child->forward(), engine::kRight));
    // Forward lies on the world x axis and cannot show this turn, so up is checked as well: the
    // pitch of 90 tips it onto world forward.
    EXPECT_TRUE(near(child->up(), engine::kForward));
}

TEST_F(Transforms, RotateAroundAPointMovesAndTurns) {
    child->setPosition({6, 0, 0});
    // The offset from the pivot is turned and added back, and the object's own rotation gets the
    // same turn.
    child->rotateAround({5, 0, 0}, engine::kUp, 90);
    // A quarter turn right about the pivot: +x from the pivot goes to -z.
    EXPECT_TRUE(near(child->position(), {5, 0, -1}));
    EXPECT_TRUE(near(child->forward(), engine::kRight));
    // Three more quarter turns complete the circle, so position and facing must both return to the
    // start.
    for (int i = 0; i < 3; ++i)
        child->rotateAround({5, 0, 0}, engine::kUp, 90);
    EXPECT_TRUE(near(child->position(), {6, 0, 0}));
    EXPECT_TRUE(near(child->forward(), engine::kForward));
}

TEST_F(Transforms, RotateAroundUnderAParentUsesWorldPointAndAxis) {
    parent->setLocalPosition({0, 3, 0});
    parent->setLocalEulerAngles({0, 0, 90});
    child->setPosition({0, 3, 2});
    // The offset from the pivot is (0, 0, 2) and becomes (0, -2, 0), which puts y at 3 - 2 = 1.
    // Were the axis taken in the parent's rolled space it would point along world up, and the
    // child would end at (2, 3, 0).
    child->rotateAround({0, 3, 0}, engine::kRight, 90);
    // +z about +x by a quarter turn goes to -y.
    EXPECT_TRUE(near(child->position(), {0, 1, 0}));
}

// The Euler turn is the product of the three axis turns, bit for bit, the zero angles (of either
// sign) and whole turns included: saved poses and traces were made through angleAxis.
TEST(CoreMath, EulerTurnIsTheProductOfTheAxisTurnsBitForBit) {
    // Whole turns matter for the sign: a quaternion holds half the angle, so 360 degrees gives w =
    // -1 and 720 gives w = 1. Both mean no turn, but their bits differ.
    const Vec3 cases[] = {{0, 0, 0},          {-0.0f, 0, -0.0f}, {0, 90, 0},
                          {30, -45, 12.5f},   {360, 720, -360},  {1e-7f, -1e-7f, 0},
                          {89.99f, 180, 270}, {-90, 0.5f, 45}};
    for (const Vec3& d : cases) {
        // Float multiplication is not associative, so the grouping counts as well as the order:
        // yaw times pitch first, then roll.
        const Quat byAxes = engine::angleAxis(d.y, engine::kUp) *
                            engine::angleAxis(d.x, engine::kRight) *
                            engine::angleAxis(d.z, engine::kForward);
        EXPECT_TRUE(engine::sameBits(engine::eulerToQuat(d), byAxes))
            << d.x << ", " << d.y << ", " << d.z;
    }
}

// Setting the same Euler angles again keeps the rotation as it stands; after any other write of
// the rotation in between, they must really be set again, and what hangs below must follow.
TEST_F(Transforms, EulerAnglesSetAgainAfterAnotherTurnAreSetAgain) {
    // Keeps the child off the parent's origin, so that turning the parent visibly moves it.
    child->setLocalPosition({0, 0, 2});
    const Vec3 pinned{10, 20, 30};
    // The empty first entry covers setting the same angles twice with nothing in between. Each of
    // the others changes the rotation through a different call, and a new setter for rotations
    // belongs in this list too.
    const std::vector<std::function<void()>> turns = {
        [] {},
        [&] {
            parent->setLocalRotation(engine::eulerToQuat({0, 45, 0}));
        },
        [&] {
            parent->setRotation(engine::eulerToQuat({5, 0, 0}));
        },
        [&] { parent->rotate(engine::kUp, 30.0f); },
        [&] {
            parent->rotate(Vec3{0, 0, 15});
        },
        [&] {
            parent->rotateAround({1, 0, 0}, engine::kUp, 90.0f);
        },
        [&] {
            parent->lookAt({3, 1, 4});
        },
        [&] {
            parent->setEulerAngles({0, 60, 0});
        },
    };
    for (std::size_t i = 0; i < turns.size(); ++i) {
        // Every round starts from the pinned angles, so the second call below repeats the very
        // same values.
        parent->setLocalEulerAngles(pinned);
        (void)child->position();
        turns[i]();
        parent->setLocalEulerAngles(pinned);
        // The result must not depend on the turn in between, down to the last bit.
        EXPECT_TRUE(engine::sameBits(parent->localRotation(), engine::eulerToQuat(pinned)))
            << "turn " << i;
        // Compared with transformPoint rather than with fixed numbers because rotateAround also
        // moves the parent, and that move stays in place for the later rounds.
        EXPECT_TRUE(near(child->position(), parent->transformPoint({0, 0, 2}))) << "turn " << i;
        // The child has no local rotation of its own, so it must match its parent's.
        EXPECT_TRUE(sameTurn(child->rotation(), parent->rotation())) << "turn " << i;
    }
}
