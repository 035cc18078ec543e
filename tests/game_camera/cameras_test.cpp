// The five cameras against worked numbers: clamps, damping, the short way round, angles near
// 0 and 360, and a missing target.

#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/components.h"
#include "engine/render/draw_list.h"
#include "engine/render/model.h"
#include "game/camera/camera_movement.h"
#include "game/camera/camera_switch.h"
#include "game/camera/clamp_angle.h"
#include "game/camera/orbit_cam.h"
#include "game/camera/rotate_around.h"
#include "game/camera/smooth_follow.h"
#include "game/camera/smooth_mouse_look.h"
#include "tests/support/test_engine.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fifty frames a second. The worked numbers below rest on this step: an easing rate of 2 per
// second covers 0.02 x 2 = 0.04 of the way in one frame.
constexpr float kDt = 0.02f;

/// The difference of two angles in degrees, the short way, in [0, 180].
float angleGap(float a, float b) {
    // Shifting by half a turn before the wrap and back after it puts the cut on the far side of
    // the circle. For 359 and 1: 358 + 180 = 538 wraps to 178, less 180 is -2, so the gap is 2.
    return std::abs(engine::wrapDegrees(a - b + 180.0f) - 180.0f);
}

// Checks each axis with a non-fatal EXPECT, so one run reports all the axes that are off. The
// default tolerance leaves room for float error from the trigonometry.
void expectNear(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Built from the engine's log, so it has to be declared after the engine.
    engine::MemorySink sink{engine.log()};
    // Both pointers are filled in by the scene builder, so they are null until load() has run. The
    // scene owns the objects.
    engine::Object* cam = nullptr;
    engine::Object* target = nullptr;

    // Registers a scene whose builder makes the two shared objects and then hands over to the
    // test's own `build`, so cam and target are valid inside it. Tests add components here and
    // then call frames(1) to let them start.
    void load(const std::function<void(engine::Scene&)>& build) {
        engine.scenes().add("Cams", [this, build](engine::Scene& s, std::vector<std::string>&) {
            cam = &s.createObject("Camera");
            target = &s.createObject("Goose");
            build(s);
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Cams"));
    }
    // Advances game time by n x 0.02 s. Keys and axes set beforehand stay as they are over all n
    // frames, which the free camera tests rely on.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kDt);
    }
};

// ---- ClampAngle

struct ClampCase {
    const char* name;
    float angle, min, max, expected;
};

// One table serves both cameras that have a ClampAngle, so a change to the rule in one of them
// shows up as a difference from the other.
class ClampAngleTest : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampAngleTest, WrapsOnceThenClamps) {
    const ClampCase& c = GetParam();
    EXPECT_FLOAT_EQ(game::OrbitCam::ClampAngle(c.angle, c.min, c.max), c.expected);
    EXPECT_FLOAT_EQ(game::SmoothMouseLook::ClampAngle(c.angle, c.min, c.max), c.expected);
}

// The wrap applies strictly beyond 360 either way, and once: -370 + 360 = -10, while 360 itself is
// kept and clamps to 80. -800 becomes -440, still beyond -360, and the wide limits of that case
// let it through. 350 is not taken as -10, so it lands on the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClampAngleTest,
    ::testing::Values(ClampCase{"BelowMinus360Wraps", -370.0f, -20.0f, 80.0f, -10.0f},
                      ClampCase{"Above360Wraps", 370.0f, -20.0f, 80.0f, 10.0f},
                      ClampCase{"SlightUpTiltReadBackIsNotUnwrapped", 350.0f, -20.0f, 80.0f, 80.0f},
                      ClampCase{"WrapIsNotRepeated", -800.0f, -1000.0f, 1000.0f, -440.0f},
                      ClampCase{"Exactly360StaysAndClamps", 360.0f, -20.0f, 80.0f, 80.0f},
                      ClampCase{"InsideIsKept", 30.0f, -20.0f, 80.0f, 30.0f},
                      ClampCase{"BelowMinGivesMin", -30.0f, -20.0f, 80.0f, -20.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LerpAngleTest, TurnsTheShortWayRound) {
    // From 0 to 350 is -10 the short way, and half of that is -5. The result is not brought back
    // into 0 to 360.
    EXPECT_NEAR(game::lerpAngle(0.0f, 350.0f, 0.5f), -5.0f, 1e-4f);
    // The turn is +20, so halfway is 360 and not 0.
    EXPECT_NEAR(game::lerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(game::lerpAngle(10.0f, 100.0f, 2.0f), 100.0f, 1e-4f); // t clamps to 1
    // An exact half turn could go either way; it is pinned to the positive side.
    EXPECT_NEAR(game::lerpAngle(0.0f, 180.0f, 1.0f), 180.0f, 1e-4f);
}

// ---- OrbitCam

TEST_F(CameraTest, OrbitHoldsItsDistanceAlongTheStartDirectionAndFollowsTheTarget) {
    game::OrbitCam* orbit = nullptr;
    load([&](engine::Scene&) {
        // Set before the component is added, because the orbit takes its starting yaw and pitch
        // from the object's rotation.
        cam->setEulerAngles({30.0f, 45.0f, 0.0f});
        target->setPosition({1.0f, 2.0f, 3.0f});
        orbit = &cam->addComponent<game::OrbitCam>();
        orbit->target = target;
    });
    frames(1);
    const engine::Quat r = engine::eulerToQuat({30.0f, 45.0f, 0.0f});
    // The camera sits 5 units back along its own view direction. With a pitch of 30 it looks down,
    // so it is 5 x sin 30 = 2.5 above the target, at y = 4.5.
    expectNear(cam->position(), r * engine::Vec3{0.0f, 0.0f, -5.0f} + engine::Vec3{1, 2, 3});
    expectNear(cam->eulerAngles(), {30.0f, 45.0f, 0.0f});
    target->setPosition({-4.0f, 0.0f, 7.0f});
    frames(1);
    // The same offset from the new place after one frame: the follow itself has no easing.
    expectNear(cam->position(), r * engine::Vec3{0.0f, 0.0f, -5.0f} + engine::Vec3{-4, 0, 7});
    EXPECT_NEAR(glm::length(cam->position() - target->position()), 5.0f, 1e-4f);
}

struct PitchCase {
    const char* name;
    float startPitch;
    float expected;
};

// Joins the fixture with WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test base.
class OrbitPitchTest : public CameraTest, public ::testing::WithParamInterface<PitchCase> {};

// The start pitch goes through the object's Euler angles, which read back in 0 to 360. A tilt of
// -10 therefore arrives as 350, is not beyond 360, and clamps to 80 instead of staying at -10.
TEST_P(OrbitPitchTest, StartPitchIsReadBackIn0To360AndClamped) {
    game::OrbitCam* orbit = nullptr;
    load([&](engine::Scene&) {
        cam->setEulerAngles({GetParam().startPitch, 10.0f, 0.0f});
        orbit = &cam->addComponent<game::OrbitCam>();
        orbit->target = target;
    });
    frames(1);
    EXPECT_NEAR(orbit->pitch(), GetParam().expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrbitPitchTest,
                         ::testing::Values(PitchCase{"Level", 0.0f, 0.0f},
                                           PitchCase{"DownWithinRange", 40.0f, 40.0f},
                                           PitchCase{"SteepDownClampsToMax", 85.0f, 80.0f},
                                           PitchCase{"SlightUpTiltClampsToMax", -10.0f, 80.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, OrbitVelocitiesDieAwayAtSmoothTimePerSecond) {
    game::OrbitCam* orbit = nullptr;
    load([&](engine::Scene&) {
        cam->setEulerAngles({20.0f, 0.0f, 0.0f});
        orbit = &cam->addComponent<game::OrbitCam>();
        orbit->target = target;
    });
    frames(1);
    // Added after the first frame, so the angles have already been taken from the object: yaw 0,
    // pitch 20.
    orbit->addVelocity(10.0f, 5.0f);
    frames(1);
    // t = 0.02 x 2 = 0.04 of the way to zero each frame.
    EXPECT_NEAR(orbit->yaw(), 10.0f, 1e-4f);
    // Each frame applies the velocity first and damps it afterwards, so the first step is the full
    // 5: 20 - 5 = 15.
    EXPECT_NEAR(orbit->pitch(), 15.0f, 1e-4f); // the pitch velocity is taken away
    EXPECT_NEAR(orbit->yawVelocity(), 9.6f, 1e-4f);
    frames(1);
    // The second step uses the damped velocities: yaw 10 + 9.6, and pitch 15 - 4.8 = 10.2. The yaw
    // velocity then falls to 9.6 x 0.96 = 9.216.
    EXPECT_NEAR(orbit->yaw(), 19.6f, 1e-4f);
    EXPECT_NEAR(orbit->yawVelocity(), 9.216f, 1e-4f);
    EXPECT_NEAR(orbit->pitch(), 10.2f, 1e-4f);
}

TEST_F(CameraTest, OrbitWithoutATargetSkipsTheFrameAndItsDamping) {
    game::OrbitCam* orbit = nullptr;
    load([&](engine::Scene&) {
        cam->setPosition({3.0f, 3.0f, 3.0f});
        orbit = &cam->addComponent<game::OrbitCam>();
    });
    frames(1);
    orbit->addVelocity(10.0f, 0.0f);
    frames(5);
    expectNear(cam->position(), {3.0f, 3.0f, 3.0f});
    // Five damped frames would have left 10 x 0.96^5, about 8.15. The full 10 shows that the whole
    // update is skipped, not just the move.
    EXPECT_FLOAT_EQ(orbit->yawVelocity(), 10.0f);
    EXPECT_FLOAT_EQ(orbit->yaw(), 0.0f);
}

TEST_F(CameraTest, CamerasHoldStillOnceTheirTargetIsDestroyed) {
    engine::Object* chase = nullptr;
    game::OrbitCam* orbit = nullptr;
    load([&](engine::Scene& s) {
        target->setPosition({0.0f, 0.0f, 10.0f});
        orbit = &cam->addComponent<game::OrbitCam>();
        orbit->target = target;
        chase = &s.createObject("Chase");
        chase->addComponent<game::SmoothFollowCSharp>().target = target;
    });
    frames(5);
    // After five frames the chase camera is still climbing, at about 0.92 of its 5 units. A
    // position that holds from here on means its update stopped, not that it had already settled.
    const engine::Vec3 orbitAt = cam->position(), chaseAt = chase->position();
    // Gives the orbit something to do, so that only the missing target can keep it still.
    orbit->addVelocity(5.0f, 0.0f);
    // The cameras' target members are not cleared by the test; the destroyed object itself has to
    // read as no target.
    engine.destroyImmediate(*target);
    frames(5);
    expectNear(cam->position(), orbitAt);
    expectNear(chase->position(), chaseAt);
    EXPECT_FLOAT_EQ(orbit->yawVelocity(), 5.0f); // no damping on a skipped frame
}

// ---- SmoothFollowCSharp

TEST_F(CameraTest, ChaseCameraEasesYawAndHeightAndLooksAtTheTarget) {
    load([&](engine::Scene&) {
        auto& follow = cam->addComponent<game::SmoothFollowCSharp>();
        follow.target = target;
        // A heading just left of 0 makes the two ways round very different: 10 degrees one way,
        // 350 the other.
        target->setEulerAngles({0.0f, 350.0f, 0.0f});
    });
    frames(1);
    // Yaw: 0 toward 350 the short way, 0.06 of -10; height: 0.04 of the way to 5.
    const float yaw = glm::radians(-0.6f);
    // The camera stays 10 units behind its eased yaw of -0.6 degrees, which gives about (0.105,
    // 0.2, -9.9995).
    expectNear(cam->position(), {-10.0f * std::sin(yaw), 0.2f, -10.0f * std::cos(yaw)});
    const engine::Vec3 toTarget = glm::normalize(target->position() - cam->position());
    // Two unit vectors with a dot product of 1 point the same way.
    EXPECT_NEAR(glm::dot(cam->forward(), toTarget), 1.0f, 1e-5f);
    // Watches the whole path and not just its end. A turn the long way would pass through angles
    // between 0 and 350 and fail on the frame where it did. The small margins allow for rounding
    // at both ends of the arc.
    for (int i = 0; i < 200; ++i) {
        frames(1);
        const float y = cam->eulerAngles().y;
        EXPECT_TRUE(y >= 349.9f || y <= 0.01f) << "frame " << i << ": yaw " << y;
    }
    // Each frame leaves 0.94 of the yaw gap and 0.96 of the height gap, so after some 200 frames
    // both are far below these limits.
    EXPECT_LT(angleGap(cam->eulerAngles().y, 350.0f), 0.5f);
    EXPECT_NEAR(cam->position().y, 5.0f, 0.05f);
}

TEST_F(CameraTest, ChaseCameraWithoutATargetStaysPut) {
    load([&](engine::Scene&) {
        cam->setPosition({1.0f, 2.0f, 3.0f});
        cam->addComponent<game::SmoothFollowCSharp>();
    });
    frames(3);
    expectNear(cam->position(), {1.0f, 2.0f, 3.0f});
}

// The cameras that look at a target tell the renderer what to keep in sight, every frame: a
// new target is followed, a destroyed one reads as none.
class CameraFocusTest : public CameraTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CameraFocusTest, TheRenderersFocusFollowsTheTarget) {
    engine::Object* other = nullptr;
    // Hides which camera type is under test: both have a target member, but share no base class
    // here to set it through.
    std::function<void(engine::Object*)> aim;
    load([&](engine::Scene& s) {
        other = &s.createObject("Barrel");
        if (GetParam() == "chase") {
            auto& c = cam->addComponent<game::SmoothFollowCSharp>();
            c.target = target;
            aim = [&c](engine::Object* o) { c.target = o; };
        } else {
            auto& c = cam->addComponent<game::OrbitCam>();
            c.target = target;
            aim = [&c](engine::Object* o) { c.target = o; };
        }
    });
    // Added after the load and before any frame, so the focus is still empty. The frames that
    // follow are what fill it in.
    auto& view = cam->addComponent<engine::Camera>();
    EXPECT_EQ(view.focus.get(), nullptr);
    frames(1);
    EXPECT_EQ(view.focus.get(), target);
    aim(other);
    frames(1);
    EXPECT_EQ(view.focus.get(), other);
    // The camera component still has this object as its target; the next frame must pass on null
    // and not the stale pointer.
    engine.destroyImmediate(*other);
    frames(1);
    EXPECT_EQ(view.focus.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraFocusTest, ::testing::Values("chase", "orbit"),
                         [](const auto& info) { return info.param; });

// ---- SmoothMouseLook

struct LookCase {
    const char* name;
    // 0 turns on both axes and 1 on yaw alone; the other values used here, 2 and 7, turn on pitch
    // alone.
    int axes;
    float yaw, pitch;
    engine::Vec3 euler; ///< read back
    // What the component stores after wrapping and clamping. Both angles are kept even when the
    // mode leaves one of them out of the rotation.
    float keptYaw, keptPitch;
};

class MouseLookTest : public CameraTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(MouseLookTest, TurnsFromTheStartRotationWithinItsLimits) {
    const LookCase& c = GetParam();
    game::SmoothMouseLook* look = nullptr;
    load([&](engine::Scene& s) {
        engine::Object& rig = s.createObject("Rig");
        rig.setEulerAngles({0.0f, 90.0f, 0.0f}); // local rotation, under a turned parent
        // The expected angles are local. A look that wrote the world rotation would be 90 degrees
        // off in yaw under this rig.
        cam->setParent(&rig, false);
        look = &cam->addComponent<game::SmoothMouseLook>();
        look->axes = c.axes;
    });
    // Lets the component take its start rotation before the first look input arrives.
    frames(1);
    look->look(c.yaw, c.pitch);
    frames(1);
    const engine::Vec3 e = cam->localEulerAngles();
    // Compared by gap because an angle of 0 may read back as just under 360.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(angleGap(e[i], c.euler[i]), 1e-2f) << "axis " << i << ": " << e[i];
    EXPECT_FLOAT_EQ(look->yaw(), c.keptYaw);
    EXPECT_FLOAT_EQ(look->pitch(), c.keptPitch);
}

// Positive pitch looks up, which is a negative Euler x: 20 reads back as 340. A yaw of 500 wraps
// once to 140, while pitch stops at 60 either way, so 100 reads back as 300 and -70 as 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseLookTest,
    ::testing::Values(
        LookCase{"BothAxesRightAndUp", 0, 30.0f, 20.0f, {340.0f, 30.0f, 0.0f}, 30, 20},
        LookCase{"BothAxesPitchClamped", 0, 500.0f, 100.0f, {300.0f, 140.0f, 0.0f}, 140, 60},
        LookCase{"YawOnlyLeavesPitchAlone", 1, -30.0f, 20.0f, {0.0f, 330.0f, 0.0f}, -30, 20},
        LookCase{"PitchOnlyLeavesYawAlone", 2, 30.0f, -70.0f, {60.0f, 0.0f, 0.0f}, 30, -60},
        LookCase{"UnknownModeActsAsPitchOnly", 7, 30.0f, 10.0f, {350.0f, 0.0f, 0.0f}, 30, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- CameraMovement

class FreeCameraTest : public CameraTest {
protected:
    game::CameraMovement* free = nullptr;
    // Starts the camera at a tilted, turned pose and runs one frame without input, so each test
    // begins with a started component.
    void build() {
        load([&](engine::Scene&) {
            cam->setEulerAngles({10.0f, 20.0f, 0.0f});
            free = &cam->addComponent<game::CameraMovement>();
        });
        frames(1);
    }
};

TEST_F(FreeCameraTest, PitchStopsAt45WhileYawGrowsWithoutBound) {
    build();
    // The mouse axes turn the view only while this button is held.
    engine.input().setKey("Mouse0", true);
    engine.input().setAxis("Mouse X", 1.0f);
    engine.input().setAxis("Mouse Y", 1.0f);
    frames(250); // 5 s at 100 degrees per second per unit
    EXPECT_FLOAT_EQ(free->pitch(), 45.0f);
    // 5 s x 100 = 500. The count starts from 0 and not from the authored yaw of 20, and is not
    // wrapped; the object's own angle reads back as 500 - 360 = 140.
    EXPECT_NEAR(free->yaw(), 500.0f, 0.01f);
    // Pitch counts upward, so 45 appears as -45 about x.
    EXPECT_LT(angleGap(cam->localEulerAngles().x, -45.0f), 1e-2f);
    EXPECT_LT(angleGap(cam->localEulerAngles().y, 140.0f), 1e-2f);
    engine.input().setAxis("Mouse Y", -1.0f);
    // At 2 degrees a frame the way from 45 to -45 takes 45 frames; the rest check that it stops
    // there.
    frames(250);
    EXPECT_FLOAT_EQ(free->pitch(), -45.0f);
}

TEST_F(FreeCameraTest, ArrowKeysStepAlongWorldAxesAndOppositesCancel) {
    build();
    const engine::Vec3 start = cam->position();
    engine.input().setKey("LeftArrow", true);
    engine.input().setKey("RightArrow", true);
    frames(10);
    expectNear(cam->position(), start);
    engine.input().setKey("LeftArrow", false);
    engine.input().setKey("UpArrow", true);
    frames(10); // 0.2 s at 2 units per second, whatever the camera faces
    // Each key adds its full 0.4, so the diagonal is not shortened. The camera's yaw of 20 would
    // show up here if the step followed its view.
    expectNear(cam->position(), start + engine::Vec3{0.4f, 0.0f, 0.4f});
}

TEST_F(FreeCameraTest, ScrollLiftsAlongWorldUpAndForwardAndTheButtonUpLeavesTheView) {
    build();
    engine.input().setAxis("Mouse ScrollWheel", 0.5f);
    // Mouse movement without the button, which must not turn the camera.
    engine.input().setAxis("Mouse X", 1.0f);
    frames(1);
    // A scroll of 0.5 moves 1 unit along both world y and world z in the one frame. There is no
    // sideways part, although the camera is yawed by 20.
    expectNear(cam->position(), {0.0f, 1.0f, 1.0f});
    // No button held: the authored orientation stays.
    EXPECT_LT(angleGap(cam->eulerAngles().x, 10.0f), 1e-2f);
    EXPECT_LT(angleGap(cam->eulerAngles().y, 20.0f), 1e-2f);
}

// ---- RotateAround

TEST_F(CameraTest, CirclesTheStartPointFacingItAt20TimesSpeedModPerSecond) {
    load([&](engine::Scene&) {
        cam->setPosition({0.0f, 2.0f, -10.0f});
        target->setPosition({0.0f, 0.0f, 0.0f});
        cam->addComponent<game::RotateAround>().target = target;
    });
    frames(1); // start, then the first turn of 4 degrees
    frames(24);
    // The circle is level: the height of 2 is kept, so the radius is measured without it.
    const engine::Vec3 flat{cam->position().x, 0.0f, cam->position().z};
    EXPECT_NEAR(glm::length(flat), 10.0f, 1e-3f);
    EXPECT_NEAR(cam->position().y, 2.0f, 1e-4f);
    // 25 frames x 4 degrees = 100 degrees about the vertical from -z.
    const float around = glm::degrees(std::atan2(flat.x, flat.z));
    // atan2(x, z) gives 180 for the start on -z, and the turn adds to it. 280 and the -80 that
    // atan2 returns are the same angle to angleGap.
    EXPECT_LT(angleGap(around, 180.0f + 100.0f), 1e-2f);
    // The point circled is the origin, so the direction to it is the negated position.
    const engine::Vec3 toPoint = glm::normalize(-cam->position());
    EXPECT_NEAR(glm::dot(cam->forward(), toPoint), 1.0f, 1e-4f);
    // The target moving later is not followed.
    target->setPosition({50.0f, 0.0f, 0.0f});
    // The radius stays 10 about the origin, because the point was taken from the target at the
    // start.
    frames(10);
    EXPECT_NEAR(glm::length(engine::Vec3{cam->position().x, 0.0f, cam->position().z}), 10.0f,
                1e-3f);
}

TEST_F(CameraTest, CirclingAtSpeedModZeroStaysStillFacingThePoint) {
    load([&](engine::Scene&) {
        cam->setPosition({5.0f, 1.0f, 0.0f});
        target->setPosition({0.0f, 1.0f, 0.0f});
        auto& r = cam->addComponent<game::RotateAround>();
        r.target = target;
        // Without the turn, what is left is the aim. Camera and point are at the same height, so
        // it must face straight along -x.
        r.speedMod = 0.0f;
    });
    frames(20);
    expectNear(cam->position(), {5.0f, 1.0f, 0.0f});
    EXPECT_NEAR(glm::dot(cam->forward(), engine::Vec3{-1.0f, 0.0f, 0.0f}), 1.0f, 1e-5f);
}

TEST_F(CameraTest, CirclingWithoutATargetWarnsAndStays) {
    load([&](engine::Scene&) {
        cam->setPosition({5.0f, 1.0f, 0.0f});
        cam->addComponent<game::RotateAround>();
    });
    frames(20);
    expectNear(cam->position(), {5.0f, 1.0f, 0.0f});
    // One warning for twenty frames: it is not repeated on each frame.
    EXPECT_EQ(sink.texts("warn").size(), 1u);
}

} // namespace

// ---- CameraSwitch

class CameraSwitchTest : public CameraTest {
protected:
    engine::Object* free = nullptr;
    game::CameraSwitch* camSwitch = nullptr;
    engine::ModelLibrary library;
    // Takes the library when it is built, so the library has to be declared first.
    engine::PartTable parts{library};

    // With `withChase` false the switch gets no chase camera, while the rest of the scene stays
    // the same.
    void build(bool withChase = true) {
        load([&](engine::Scene& s) {
            cam->setPosition({3.0f, 6.0f, -10.0f});
            cam->setEulerAngles({20.0f, 30.0f, 0.0f});
            // The two fields of view, 60 and 50, are how the tests tell which camera is being
            // drawn.
            cam->addComponent<engine::Camera>().fieldOfView = 60.0f;
            free = &s.createObject("FreeCamera");
            free->addComponent<engine::Camera>().fieldOfView = 50.0f;
            free->addComponent<game::CameraMovement>();
            // The free camera starts switched off, leaving the chase camera as the one drawn.
            free->setActive(false);
            camSwitch = &target->addComponent<game::CameraSwitch>();
            if (withChase) camSwitch->chaseCamera = cam;
            camSwitch->freeCamera = free;
        });
        frames(1);
    }
    /// The view the renderer would draw now.
    engine::ViewSetup drawn() const {
        engine::DrawList list;
        // `engine::` still means the namespace, as a name before `::` ignores the fixture's
        // member; the argument `engine` is that member.
        engine::gatherScene(engine, library, parts, list);
        return list.view;
    }
};

TEST_F(CameraSwitchTest, OnDrawsTheFreeCameraFromTheChasePoseAndOffGoesBack) {
    build();
    EXPECT_EQ(drawn().fieldOfView, 60.0f);

    camSwitch->toggleFreeCamera();
    // No frame is run between the toggle and these checks: the switch takes effect at once.
    EXPECT_TRUE(camSwitch->freeCameraOn());
    EXPECT_TRUE(free->activeInHierarchy());
    expectNear(free->position(), {3.0f, 6.0f, -10.0f});
    const engine::ViewSetup view = drawn();
    EXPECT_EQ(view.fieldOfView, 50.0f);
    expectNear(view.position, cam->position());

    // Taking hold with the mouse starts from the chase camera's angles, not from level.
    engine.input().setKey("Mouse0", true);
    // The mouse is held but not moved, so a free camera counting its angles from zero would snap
    // to level here.
    frames(3);
    EXPECT_LT(angleGap(free->eulerAngles().x, 20.0f), 1e-2f);
    EXPECT_LT(angleGap(free->eulerAngles().y, 30.0f), 1e-2f);
    // The arrow keys move the free camera only.
    engine.input().setKey("UpArrow", true);
    frames(10);
    // 10 frames x 0.02 s x 2 units = 0.4 along world z, whatever the yaw of 30.
    expectNear(free->position(), {3.0f, 6.0f, -9.6f});
    expectNear(cam->position(), {3.0f, 6.0f, -10.0f});

    camSwitch->toggleFreeCamera();
    EXPECT_FALSE(camSwitch->freeCameraOn());
    EXPECT_FALSE(free->activeInHierarchy());
    EXPECT_EQ(drawn().fieldOfView, 60.0f);
    expectNear(drawn().position, {3.0f, 6.0f, -10.0f});

    // On again: from wherever the chase camera is now.
    cam->setPosition({0.0f, 2.0f, 0.0f});
    // The pose is copied at each switch to the free camera, so neither the first pose nor the
    // place the free camera was left at comes back.
    camSwitch->toggleFreeCamera();
    expectNear(free->position(), {0.0f, 2.0f, 0.0f});
}

TEST_F(CameraSwitchTest, WithoutAChaseCameraItWarnsAndStaysOff) {
    build(false);
    camSwitch->toggleFreeCamera();
    EXPECT_FALSE(camSwitch->freeCameraOn());
    // With no pose to start from, the free camera must not be switched on halfway.
    EXPECT_FALSE(free->activeInHierarchy());
    EXPECT_EQ(sink.texts("warn").size(), 1u);
}
