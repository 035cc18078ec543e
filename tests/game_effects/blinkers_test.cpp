// The blinkers' cycles on game time: the siren's four steps, the two light groups, the three
// arrows; each holds still while game time is frozen. And the sounds that close a level.

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "game/effects/blinkers.h"
#include "game/effects/outcome_sounds.h"
#include "game/level/level_outcome.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using game::BackLightsEffect;
using game::DirectionArrowAnim;
using game::SirenScript;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A scene with one blinker and the objects it switches.
template <class Blinker>
class BlinkerScene {
public:
    // `wire` connects the new blinker to the lights while the scene is being built, before any
    // frame runs. The builder copies `wire` and `objects`, as it is kept by the engine's scene
    // list.
    explicit BlinkerScene(int objects,
                          std::function<void(Blinker&, std::vector<engine::Object*>&)> wire) {
        engine.scenes().add("Scene", [=, this](engine::Scene& s, std::vector<std::string>&) {
            std::vector<engine::Object*> lights;
            for (int i = 0; i < objects; ++i)
                lights.push_back(&s.createObject("Light" + std::to_string(i)));
            wire(s.createObject("Blinker").addComponent<Blinker>(), lights);
            lights_ = lights;
            return true;
        });
        engine.loadSceneNow("Scene");
    }
    /// Which of the objects are on, as "0,1".
    std::string on() const {
        std::string out;
        for (std::size_t i = 0; i < lights_.size(); ++i)
            if (lights_[i]->activeSelf()) out += (out.empty() ? "" : ",") + std::to_string(i);
        return out;
    }
    /// Runs to `t` seconds of game time after the first frame.
    void runTo(double t) {
        // Runs whole frames until the time is reached. The small allowance keeps rounding in the
        // summed frame times from costing an extra frame.
        while (engine.time().time < start_ + t - 1e-6)
            engine.tick(kFrame);
    }
    // Call this before runTo(): it starts the blinker and sets the zero that runTo() counts from.
    void first() {
        engine.tick(kFrame);
        start_ = engine.time().time;
    }

    // Public so that a test can change the time scale and tick by hand.
    test_support::TestEngine engine;

private:
    std::vector<engine::Object*> lights_;
    double start_ = 0.0;
};

TEST(Siren, FourStepsOfATenthOfASecond) {
    BlinkerScene<SirenScript> scene(5, [](SirenScript& s, auto& lights) { s.siren = lights; });
    scene.first();
    // Each pair is a time and the lights on at that time. The last entry repeats the first, which
    // shows the cycle closing after 0.4 s.
    const std::vector<std::pair<double, std::string>> steps = {
        {0.0, "0,4"}, {0.1, "0,1,4"}, {0.2, "2,4"}, {0.3, "2,3,4"}, {0.4, "0,4"}};
    // Element 4 is beyond the four the siren switches: left as it is.
    for (const auto& [t, on] : steps) {
        // Aims a little past the step, so the check does not depend on which side of the boundary
        // a frame lands. For 0.1 it stops at the seventh frame, about 0.117 s.
        scene.runTo(t + 0.005);
        EXPECT_EQ(scene.on(), on) << "at " << t;
    }
}

TEST(BackLights, GroupsTakeTurnsAtTheFrequency) {
    BlinkerScene<BackLightsEffect> scene(5, [](BackLightsEffect& b, auto& lights) {
        b.firstLights = {lights[0], lights[1]};
        // One light more than the first group, to see what becomes of an entry without a partner:
        // light 4 stays on throughout.
        b.secondLights = {lights[2], lights[3], lights[4]};
    });
    scene.first();
    EXPECT_EQ(scene.on(), "0,1,4");
    // Just past half a second the groups have swapped, and just past a full second they are back.
    scene.runTo(0.505);
    // The second group's extra entry is never switched.
    EXPECT_EQ(scene.on(), "2,3,4");
    scene.runTo(1.005);
    EXPECT_EQ(scene.on(), "0,1,4");
}

TEST(Arrows, LightOneAfterAnother) {
    BlinkerScene<DirectionArrowAnim> scene(3, [](DirectionArrowAnim& a, auto& lights) {
        a.Arrows = lights;
        a.interval = 0.5f;
    });
    scene.first();
    for (const auto& [t, on] : std::vector<std::pair<double, std::string>>{
             {0.0, "0"}, {0.5, "1"}, {1.0, "2"}, {1.5, "0"}}) {
        scene.runTo(t + 0.005);
        EXPECT_EQ(scene.on(), on) << "at " << t;
    }
}

TEST(Arrows, TooFewArrowsAreSkippedNotReadPast) {
    BlinkerScene<DirectionArrowAnim> scene(
        2, [](DirectionArrowAnim& a, auto& lights) { a.Arrows = lights; });
    scene.first();
    scene.runTo(1.5);
    // This is the turn of the third arrow, which does not exist. The first two are off, so nothing
    // is lit, but the turn still takes its time.
    EXPECT_EQ(scene.on(), "");
    scene.runTo(2.15);
    // The cycle has come round to the first arrow again.
    EXPECT_EQ(scene.on(), "0");
}

TEST(Blinkers, FrozenGameTimeHoldsTheCycle) {
    BlinkerScene<SirenScript> scene(4, [](SirenScript& s, auto& lights) { s.siren = lights; });
    scene.first();
    scene.runTo(0.105);
    ASSERT_EQ(scene.on(), "0,1");
    scene.engine.time().timeScale = 0.0f;
    // Two seconds' worth of frames, many full cycles if the siren ran on anything but game time.
    for (int i = 0; i < 120; ++i)
        scene.engine.tick(kFrame);
    EXPECT_EQ(scene.on(), "0,1");
    scene.engine.time().timeScale = 1.0f;
    // Seven frames add about 0.117 s to the 0.117 s before the freeze. At about 0.233 s the siren
    // is in its third step, so it went on from where it stopped.
    for (int i = 0; i < 7; ++i)
        scene.engine.tick(kFrame);
    EXPECT_EQ(scene.on(), "2");
}

} // namespace

// ---------------------------------------------------------------- the level's last word

namespace {

// How often each of the two sounds should have played after a single outcome.
struct OutcomeCase {
    const char* name;
    game::LevelOutcome::Result result;
    int jingles;
    int stings;
};

class OutcomeSound : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeSound, PlaysTheOutcomesSoundOnce) {
    test_support::TestEngine engine;
    engine::AudioSource* jingle = nullptr;
    engine::AudioSource* sting = nullptr;
    engine.scenes().add("Level", [&](engine::Scene& s, std::vector<std::string>&) {
        engine::Object& o = s.createObject("Manager");
        auto& sounds = o.addComponent<game::OutcomeSounds>();
        // The pointers are kept outside the builder so that the play counts can be read after the
        // load.
        jingle = sounds.complete = &o.addComponent<engine::AudioSource>();
        sting = sounds.fail = &o.addComponent<engine::AudioSource>();
        return true;
    });
    ASSERT_TRUE(engine.loadSceneNow("Level"));
    // No frame is run before the counts are read, so the sound has to be started while the event
    // is being published.
    engine.events().publish(game::LevelOutcome{3, GetParam().result});
    EXPECT_EQ(jingle->playCount(), GetParam().jingles);
    EXPECT_EQ(sting->playCount(), GetParam().stings);
    // Once the scene is gone, its sounds no longer answer.
    engine.scenes().add("Menu", [](engine::Scene&, std::vector<std::string>&) { return true; });
    // Loading the menu takes the first scene's objects away, so jingle and sting must not be read
    // after this.
    ASSERT_TRUE(engine.loadSceneNow("Menu"));
    // Passes if nothing still subscribed reaches into the old scene.
    engine.events().publish(game::LevelOutcome{3, GetParam().result});
}

INSTANTIATE_TEST_SUITE_P(
    Results, OutcomeSound,
    ::testing::Values(OutcomeCase{"Completed", game::LevelOutcome::Result::Completed, 1, 0},
                      OutcomeCase{"Failed", game::LevelOutcome::Result::Failed, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
