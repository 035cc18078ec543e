// The fire and the water spray in the gameplay scene: the stage thresholds, the follow-up by
// level and the spray's reports, which freeze with game time. Reports are handed to the fire as
// the particle system delivers them; the spray test runs real particles on real physics.

#include "engine/audio/audio.h"
#include "engine/controls/controls.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_world.h"
#include "game/objectives/my_particle_system.h"
#include "game/objectives/water_spray.h"
#include "tests/game_level/level_scene.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using game::GameConstants;
using game::MyParticleSystem;
using level_test::LevelScene;

class FireTest : public ::testing::Test {
protected:
    void build(int level) {
        scene.options.extra = [this](engine::Scene& s, game::GamePlayManager& gpm) {
            fireObject = &s.createObject("Fire");
            fireObject->setPosition({0.0f, 1.5f, 30.0f});
            fireObject->addComponent<engine::BoxCollider>().setSize({6, 3, 1});
            high = &s.createObject("FireHigh", fireObject);
            medium = &s.createObject("FireMedium", fireObject);
            medium->setActive(false);
            low = &s.createObject("FireLow", fireObject);
            low->setActive(false);
            fire = &fireObject->addComponent<MyParticleSystem>();
            fire->fireHigh = high;
            fire->fireMedium = medium;
            fire->fireLow = low;
            fire->gpm = &gpm;
        };
        scene.open(level);
        scene.dialog().hideObjBox();
        scene.frame();
    }
    /// `n` reports in one go, as n spray updates striking the fire would bring.
    void reports(int n) {
        for (int i = 0; i < n; ++i)
            fire->onParticleCollision(*fireObject);
    }
    double now() const { return scene.engine.time().unscaledTime; }
    void until(double from, double seconds) {
        while (now() - from < seconds - 1e-4)
            scene.frame();
    }

    LevelScene scene{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    engine::Object* fireObject = nullptr;
    engine::Object *high = nullptr, *medium = nullptr, *low = nullptr;
    MyParticleSystem* fire = nullptr;
};

TEST_F(FireTest, StepsDownAtTheTwentySixthAndFiftyFirstReportAndGoesOutAtTheHundredFirst) {
    build(3);
    reports(25);
    EXPECT_TRUE(high->activeSelf());
    reports(1);
    EXPECT_FALSE(high->activeSelf());
    EXPECT_TRUE(medium->activeSelf());
    reports(24);
    EXPECT_TRUE(medium->activeSelf());
    reports(1);
    EXPECT_FALSE(medium->activeSelf());
    EXPECT_TRUE(low->activeSelf());
    EXPECT_FLOAT_EQ(fire->val, 50.0f);
    reports(49);
    EXPECT_TRUE(low->activeSelf());
    reports(1);
    EXPECT_FALSE(low->activeSelf());
    EXPECT_EQ(GameConstants::hitCount, 101);
    // Level 3 has no follow-up: further water only raises the count.
    scene.run(10.0f);
    reports(5);
    EXPECT_EQ(GameConstants::hitCount, 106);
    EXPECT_TRUE(scene.active("Canvas"));
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST_F(FireTest, LevelOneControlsGoTwoAndAHalfSecondsAfterAndTheLevelCompletesFourLater) {
    build(1);
    // All in one frame: the count never stands at the level's target of 2 when the controller
    // looks, so only the fire completes the level.
    reports(101);
    const double out = now();
    until(out, 2.45);
    EXPECT_TRUE(scene.active("Canvas"));
    until(out, 2.55);
    EXPECT_FALSE(scene.active("Canvas"));
    until(out, 6.55);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
    EXPECT_EQ(scene.count("analytics", "LevelComplete_levelNumber_1"), 1);
}

TEST_F(FireTest, LevelFiveFirstFireShowsTheCityShopThenTheSecondCompletes) {
    build(5);
    reports(101); // past the count of 4 that completes level 5, within one frame
    const double out = now();
    until(out, 6.45);
    EXPECT_FALSE(scene.active("ObjectiveBox"));
    until(out, 6.55);
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Now extinguish the city shop");
    EXPECT_FALSE(scene.active("Canvas")); // the box hides the controls
    EXPECT_EQ(GameConstants::hitCount, 0);
    EXPECT_TRUE(GameConstants::firstObjectiveCleared);
    scene.dialog().hideObjBox();

    high->setActive(true); // the city shop's fire: the same component, lit again
    reports(101);
    const double second = now();
    until(second, 6.45);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
    until(second, 6.55);
    EXPECT_TRUE(scene.active("LevelCompletePanel"));
}

TEST_F(FireTest, LevelEightShowsTheCityShopWithTheControlsBeside) {
    build(8);
    reports(101);
    const double out = now();
    until(out, 6.55);
    EXPECT_TRUE(scene.active("ObjectiveBox"));
    EXPECT_EQ(scene.label("ObjectiveBox/Text"), "Now extinguish the city shop");
    EXPECT_TRUE(scene.active("Canvas"));
}

TEST_F(FireTest, LevelSevenEveryFireHandsPlayBackWithTheCountAtZero) {
    build(7);
    for (int fireNumber = 0; fireNumber < 2; ++fireNumber) {
        high->setActive(true);
        reports(101);
        const double out = now();
        until(out, 6.45);
        EXPECT_EQ(GameConstants::hitCount, 101) << "fire " << fireNumber;
        until(out, 6.55);
        EXPECT_EQ(GameConstants::hitCount, 0) << "fire " << fireNumber;
        EXPECT_TRUE(scene.active("Canvas"));
        EXPECT_FALSE(scene.active("ObjectiveBox"));
    }
    scene.run(10.0f);
    EXPECT_FALSE(scene.active("LevelCompletePanel"));
}

TEST_F(FireTest, EmptyFireStagesWarnAndNeverCrash) {
    build(7);
    fire->fireMedium = nullptr;
    fire->gpm = nullptr;
    reports(101);
    scene.run(7.0f);
    EXPECT_GE(scene.at("warn", "Fire: MyParticleSystem has an empty fire stage; the fire shows "
                               "wrong"),
              0);
    EXPECT_GE(scene.at("warn", "Fire: MyParticleSystem.gpm is not set"), 0);
}

/// The goose's nozzle 6 m in front of the fire, spraying at it through real particles.
class SprayTest : public FireTest {
protected:
    void buildSpray() {
        build(7);
        engine::Scene& s = *scene.engine.activeScene();
        nozzle = &s.createObject("Nozzle");
        nozzle->setPosition({0.0f, 1.5f, 24.0f});
        part = &nozzle->addComponent<engine::ParticleSystem>();
        part->emitting = false;
        part->rate = 60.0f;
        part->speed = 14.0f;
        part->spread = 3.0f;
        spray = &nozzle->addComponent<game::WaterSpray>();
        spray->part = part;
        scene.frame();
    }
    engine::Object* nozzle = nullptr;
    engine::ParticleSystem* part = nullptr;
    game::WaterSpray* spray = nullptr;
};

TEST_F(SprayTest, HeldSprayPutsTheFireOutAtMostOneReportAnUpdate) {
    buildSpray();
    auto& controls = *scene.engine.service<engine::Controls>();
    controls.hold("Spray");
    int frames = 0;
    for (; frames < 20 * 60 && high->activeSelf(); ++frames)
        scene.frame();
    ASSERT_FALSE(high->activeSelf());
    // One struck collider, one report an update however many drops hit it.
    EXPECT_LE(GameConstants::hitCount, frames);
    for (int i = 0; i < 20 * 60 && GameConstants::hitCount <= 100; ++i)
        scene.frame();
    EXPECT_FALSE(low->activeSelf());
    controls.release("Spray");
    scene.frame();
    EXPECT_FALSE(part->emitting);
}

TEST_F(SprayTest, FrozenGameTimeFreezesTheSprayAndTheCount) {
    buildSpray();
    scene.engine.service<engine::Controls>()->hold("Spray");
    scene.run(2.0f);
    ASSERT_GT(GameConstants::hitCount, 0);
    scene.gpm().pauseGame();
    const int count = GameConstants::hitCount;
    std::vector<engine::Vec3> where;
    for (const auto& p : part->particles())
        where.push_back(p.position);
    scene.run(3.0f);
    EXPECT_EQ(GameConstants::hitCount, count);
    ASSERT_EQ(part->particles().size(), where.size());
    for (std::size_t i = 0; i < where.size(); ++i)
        EXPECT_EQ(part->particles()[i].position, where[i]);
    scene.gpm().resumeGame();
    scene.run(1.0f);
    EXPECT_GT(GameConstants::hitCount, count);
}

TEST_F(SprayTest, AimingTooHighSendsTheWaterOverTheFire) {
    buildSpray();
    auto& controls = *scene.engine.service<engine::Controls>();
    controls.setAxis("SprayAim", 1.0f); // 45 degrees up: the arc clears the 3 m fire at 6 m
    controls.hold("Spray");
    scene.run(3.0f);
    EXPECT_EQ(GameConstants::hitCount, 0);
    controls.setAxis("SprayAim", 0.0f);
    scene.run(2.0f);
    EXPECT_GT(GameConstants::hitCount, 0);
}

// Degrees above level to the aim axis and on to the nozzle, held to what the nozzle reaches (15
// degrees up at rest, 30 either way).
TEST_F(SprayTest, AimInDegreesTurnsTheNozzleThereWithinItsReach) {
    buildSpray();
    auto& controls = *scene.engine.service<engine::Controls>();
    const struct {
        float degrees, axis, pitch;
    } cases[] = {{15, 0, 15},   {30, 0.5f, 30}, {45, 1, 45},   {-15, -1, -15},
                 {0, -0.5f, 0}, {80, 1, 45},    {-60, -1, -15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_FLOAT_EQ(spray->aimFor(c.degrees), c.axis);
        controls.setAxis(spray->aimAxis, spray->aimFor(c.degrees));
        scene.frame();
        const float elevation = std::asin(nozzle->forward().y) * 180.0f / 3.14159265f;
        EXPECT_NEAR(elevation, c.pitch, 1e-2f);
    }
    spray->pitchRange = 0.0f;
    EXPECT_EQ(spray->aimFor(40.0f), 0.0f) << "a nozzle that cannot turn stays at its pitch";
}

TEST_F(SprayTest, TheHissIsHeardForAsLongAsTheWaterRuns) {
    buildSpray();
    auto* hiss = &nozzle->addComponent<engine::AudioSource>();
    hiss->clip = "spray";
    hiss->loop = true;
    spray->sound = hiss;
    auto& controls = *scene.engine.service<engine::Controls>();
    scene.run(0.5f);
    EXPECT_FALSE(hiss->isPlaying()) << "silent until it sprays";

    // Held: one start, not one a frame; let go: silent.
    controls.hold("Spray");
    scene.run(2.0f);
    EXPECT_TRUE(hiss->isPlaying());
    EXPECT_EQ(hiss->playCount(), 1);
    controls.release("Spray");
    scene.frame();
    EXPECT_FALSE(hiss->isPlaying());

    // Switched on by a tap and off by another, as the button can.
    spray->toggleSpray();
    scene.frame();
    EXPECT_TRUE(hiss->isPlaying());
    EXPECT_EQ(hiss->playCount(), 2);
    spray->toggleSpray();
    scene.frame();
    EXPECT_FALSE(hiss->isPlaying());

    // Taken away while spraying, the spray takes its hiss with it.
    spray->sprayOn();
    scene.frame();
    ASSERT_TRUE(hiss->isPlaying());
    spray->setEnabled(false);
    EXPECT_FALSE(hiss->isPlaying());
}

TEST_F(SprayTest, ASprayWithoutASoundSpraysSilentlyWithoutComplaint) {
    buildSpray();
    scene.engine.service<engine::Controls>()->hold("Spray");
    scene.run(1.0f);
    EXPECT_TRUE(part->emitting);
    for (const std::string& w : scene.trace.texts("warn"))
        EXPECT_EQ(w.find("sound"), std::string::npos) << w;
}

} // namespace
