// Every ram felt: its sound by its speed, a car's damage steps and its "N / 3" over it, and the
// camera's shake, which moves the picture only and dies away within a third of a second. None of
// it changes what the target counts.

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/components.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/effects/ram_feedback.h"
#include "game/objectives/barrel_hit.h"
#include "game/state/game_constants.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Rams a car in a small scene built in code and checks what the player gets back: the knock's
// volume, the dent, smoke and count label, and the camera shake. SetUp puts a RamFeedback on the
// car beside its barrelHit, with a HitPopup and a CameraShake on other objects; ram() hands a
// made-up collision to the car's components and frames() lets time pass. Much of the timing turns
// on the latch after a counted hit: 30 frames later a ram still counts nothing, 200 frames later
// it counts again.
constexpr float kFrame = 1.0f / 60.0f;

class RamFeedbackTest : public ::testing::Test {
protected:
    test_support::TestEngine engine;
    // Borrowed pointers into the loaded scene, null until SetUp's loadSceneNow runs the builder
    // that fills them.
    engine::Object* goose = nullptr;
    engine::Object* car = nullptr;
    engine::Object* camera = nullptr;
    game::barrelHit* hit = nullptr;
    game::RamFeedback* feedback = nullptr;
    game::CameraShake* shake = nullptr;
    engine::AudioSource* knock = nullptr;
    engine::Object* smoke = nullptr;
    engine::Label* label = nullptr;

    void SetUp() override {
        // These constants are static and outlive a test, so without the reset a hitCount left by
        // one test would leak into the next.
        game::GameConstants::resetForNewProcess();
        engine.scenes().add("Town", [this](engine::Scene& s, std::vector<std::string>&) {
            camera = &s.createObject("Main Camera");
            camera->setPosition({0.0f, 5.0f, -10.0f});
            camera->addComponent<engine::Camera>();
            shake = &camera->addComponent<game::CameraShake>();
            goose = &s.createObject("Goose");
            goose->setTag("Player");
            car = &s.createObject("Car");
            car->setTag("car");
            // The scene has no floor, so with gravity on the car would fall during the longer
            // waits.
            car->addComponent<engine::RigidBody>().setUseGravity(false);
            car->addComponent<engine::BoxCollider>();
            car->addComponent<engine::MeshRenderer>().mesh = "car_large";
            hit = &car->addComponent<game::barrelHit>();
            engine::Object& impact = s.createObject("Impact", car);
            knock = &impact.addComponent<engine::AudioSource>();
            knock->clip = "crunch";
            smoke = &s.createObject("Smoke", car);
            // Smoke and the count label both start hidden, so finding them active later shows that
            // the feedback switched them on.
            smoke->setActive(false);
            engine::Object& canvas = s.createObject("Canvas");
            canvas.addComponent<engine::Canvas>();
            engine::Object& text = s.createObject("HitPopup", &canvas);
            text.setActive(false);
            label = &text.addComponent<engine::Label>();
            text.addComponent<engine::RectTransform>();
            auto& popup = s.createObject("Popups").addComponent<game::HitPopup>();
            popup.label = label;
            popup.view = camera;
            feedback = &car->addComponent<game::RamFeedback>();
            feedback->impact = knock;
            // A single dent step: the first counted hit uses it up, and the second shows as smoke
            // instead.
            feedback->dentedMaterials = {"car_red_dented"};
            feedback->smoke = smoke;
            feedback->popup = &popup;
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Town"));
        frames(2);
    }
    // Steps of a sixtieth of a second, so 30 frames are half a second and 200 are about 3.3
    // seconds.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.tick(kFrame);
    }
    /// A ram as the physics world reports it: the target's handlers in their order.
    void ram(float speed) {
        engine::Collision c;
        c.other = goose;
        c.otherCollider = goose;
        c.relativeVelocity = {0.0f, 0.0f, speed};
        // Calling the handlers directly needs no real contact, which is why the goose has neither
        // body nor collider. Components that are not live are skipped.
        for (const auto& component : car->components())
            if (component->isLive()) component->onCollisionEnter(c);
    }
};

} // namespace

// One speed for a second ram inside the latch, and whether that ram should add a knock to the
// first one's.
struct SpeedCase {
    const char* name;
    float speed;
    bool heard;
};

// Joins the scene fixture to a parameter, so SetUp builds a fresh car for each speed.
class RamSound : public RamFeedbackTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(RamSound, IsHeardWhenItCountsOrCameHard) {
    ram(9.0f); // counted
    frames(30);
    ram(GetParam().speed); // inside the latch: counts nothing
    // The counted ram gives one play. A second at 0.5 leaves it at 1, while 2.0 or 12.0 makes it
    // 2, so the speed needed for an uncounted ram to be heard lies between 0.5 and 2.
    EXPECT_EQ(knock->playCount(), GetParam().heard ? 2 : 1);
}

TEST_F(RamFeedbackTest, AGentleRamThatCountsIsHeard) {
    // Slower than the 0.5 that stays silent inside the latch, yet heard, because counting is
    // enough by itself.
    ram(0.2f);
    EXPECT_EQ(hit->totalCount, 1);
    EXPECT_EQ(knock->playCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RamSound,
                         ::testing::Values(SpeedCase{"ATouch", 0.5f, false},
                                           SpeedCase{"ANudge", 2.0f, true},
                                           SpeedCase{"AFullRam", 12.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RamFeedbackTest, HarderRamsAreLouder) {
    ram(2.0f);
    const float soft = knock->volume;
    frames(200); // past the hit latch
    ram(7.0f);
    EXPECT_GT(knock->volume, soft + 0.3f);
    // No wait before this one, so it falls inside the latch; loudness follows speed even when
    // nothing is counted, and it tops out at 1.
    ram(30.0f);
    EXPECT_FLOAT_EQ(knock->volume, 1.0f);
}

TEST_F(RamFeedbackTest, EachCountedHitShowsItsStepAndItsCount) {
    auto* mesh = car->getComponent<engine::MeshRenderer>();
    ram(6.0f);
    EXPECT_EQ(mesh->material(), "car_red_dented") << "dented at the first counted hit";
    EXPECT_FALSE(smoke->activeSelf());
    EXPECT_EQ(label->text(), "1 / 3");
    EXPECT_TRUE(label->object().activeSelf());
    frames(30);
    ram(6.0f); // inside the latch: not counted, so no new step
    EXPECT_EQ(label->text(), "1 / 3");
    frames(60); // under a second after the hit, the count is gone
    EXPECT_FALSE(label->object().activeSelf());
    // With the 30 and 60 frames before, this makes 210 since the first hit, 3.5 seconds, so the
    // next ram counts.
    frames(120);
    ram(6.0f);
    EXPECT_TRUE(smoke->activeSelf()) << "smoking from the second";
    EXPECT_EQ(label->text(), "2 / 3");
    frames(200);
    ram(6.0f);
    EXPECT_EQ(label->text(), "3 / 3");
    EXPECT_EQ(hit->totalCount, 3);
    // Three counted hits on one target raise totalCount to 3 but leave hitCount at 1.
    EXPECT_EQ(game::GameConstants::hitCount, 1) << "the count is the target's own";
}

TEST_F(RamFeedbackTest, TheShakeMovesThePictureAndDiesAwaySoon) {
    const engine::Vec3 pose = camera->position();
    auto* cam = camera->getComponent<engine::Camera>();
    ram(8.0f);
    frames(1);
    EXPECT_GT(shake->trauma(), 0.2f);
    EXPECT_GT(glm::length(cam->shakeOffset) + glm::length(cam->shakeAngles), 0.0f);
    EXPECT_EQ(camera->position(), pose) << "the camera object never moves";
    frames(20); // a third of a second
    // Exact zeros, not small values: the shake has to finish, after 21 frames in all, and put both
    // camera offsets back to nothing.
    EXPECT_EQ(shake->trauma(), 0.0f);
    EXPECT_EQ(cam->shakeOffset, engine::Vec3(0.0f));
    EXPECT_EQ(cam->shakeAngles, engine::Vec3(0.0f));
    frames(30); // still for a while: the next jolt shakes again
    shake->jolt({camera->position(), 0.5f});
    frames(1);
    EXPECT_GT(glm::length(cam->shakeOffset), 0.0f);
    EXPECT_GT(glm::length(cam->shakeAngles), 0.0f);
    EXPECT_EQ(camera->position(), pose);
}

struct JoltCase {
    const char* name;
    float distance;
};

class JoltReach : public RamFeedbackTest, public ::testing::WithParamInterface<JoltCase> {};

TEST_P(JoltReach, ANearExplosionShakesMoreThanAFarOne) {
    shake->jolt({camera->position() + engine::Vec3(0.0f, 0.0f, 3.0f), 0.5f});
    const float near = shake->trauma();
    // Lets the near jolt die out first, so that what is left of it cannot add to the far one's
    // reading.
    frames(30);
    shake->jolt({camera->position() + engine::Vec3(0.0f, 0.0f, GetParam().distance), 0.5f});
    EXPECT_LT(shake->trauma(), near);
    // Even 60 units away the jolt is weaker but not cut off to nothing.
    EXPECT_GT(shake->trauma(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Distances, JoltReach,
                         ::testing::Values(JoltCase{"AcrossTheStreet", 15.0f},
                                           JoltCase{"DownTheRoad", 60.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RamFeedbackTest, AnExplosionJoltsTheCameraOnce) {
    engine::Object& boom = engine.activeScene()->createObject("Boom", car);
    boom.setActive(false);
    hit->carBoom = &boom;
    frames(2);
    // The explosion object is assigned but still inactive, so having one is not enough to shake
    // the camera.
    EXPECT_EQ(shake->trauma(), 0.0f);
    boom.setActive(true);
    frames(1);
    EXPECT_GT(shake->trauma(), 0.5f);
    // The object stays active through this wait, so a jolt repeated while it is active would keep
    // the trauma above zero.
    frames(30);
    EXPECT_EQ(shake->trauma(), 0.0f) << "one jolt, not one a frame";
}
