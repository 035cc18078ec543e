// The game's mix, heard through a capture (1/60 s of samples a frame, no device): a sound started
// by an object that vanishes plays to its end, loops stop with their source, distance turns the
// world's sounds down, the groups have their own volumes, the pause spares what ignores it, and
// the sum never clips.
#include "engine/audio/audio.h"
#include "engine/audio/mixer.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tests/support/test_engine.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <span>

namespace {

// window() multiplies frame numbers by this, so it must match what one present() adds to the
// capture. The division is whole: a rate that is no multiple of 60 would lose its remainder here.
constexpr int kPerFrame = engine::kSynthRate / 60;

// Squares are summed in double, so long windows keep their precision. An empty window counts as
// silence instead of dividing by zero.
double rms(std::span<const float> s) {
    if (s.empty()) return 0.0;
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(s.size()));
}

// An empty window also gives 0, so a check for silence means something only when frames() has
// already filled that window.
float peak(std::span<const float> s) {
    float p = 0.0f;
    for (float v : s)
        p = std::max(p, std::abs(v));
    return p;
}

/// A yard with a listener at the origin, captured frame by frame.
class Mix : public ::testing::Test {
protected:
    // capture() is static because it runs while the fixture's members are still being initialised.
    test_support::TestEngine engine{{}, capture()};
    engine::AudioSystem* audio = nullptr;

    static engine::ServiceOptions capture() {
        engine::ServiceOptions o;
        o.audio = engine::AudioOutput::Capture;
        return o;
    }
    // Null until the scene's builder runs in SetUp(). The component belongs to the Yard's camera,
    // so the pointer is good only while that scene lives.
    engine::AudioListener* listener = nullptr;

    void SetUp() override {
        audio = engine.service<engine::AudioSystem>();
        engine.scenes().add("Yard", [this](engine::Scene& s, std::vector<std::string>&) {
            listener = &s.createObject("Camera").addComponent<engine::AudioListener>();
            return true;
        });
        ASSERT_TRUE(engine.loadSceneNow("Yard"));
    }
    // The reference is to a component held by the new object, so it ends with that object. Set
    // loop, spatial, group and the like before calling play().
    engine::AudioSource& source(const std::string& name, const std::string& clip,
                                engine::Vec3 at = engine::Vec3{0.0f}) {
        engine::Object& o = engine.activeScene()->createObject(name);
        o.setPosition(at);
        auto& s = o.addComponent<engine::AudioSource>();
        s.clip = clip;
        return s;
    }
    // The tick comes first, so present() mixes the state that the tick left behind. A sound played
    // before frames(n) is therefore heard within those n frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.tick(1.0f / 60.0f);
            audio->present(engine, engine.time().fixedStepFraction);
        }
    }
    /// The captured samples from frame `from` (0-based, counted from the first captured frame)
    /// for `count` frames.
    std::span<const float> window(std::size_t from, std::size_t count) const {
        // Both ends are clamped to the capture: a window running past the end is shortened, one
        // starting past it is empty, and b - a cannot wrap below zero. The result is a view, so
        // read it before running more frames, which may move the samples.
        const auto& c = audio->captured();
        const std::size_t a = std::min(c.size(), from * kPerFrame);
        const std::size_t b = std::min(c.size(), (from + count) * kPerFrame);
        return std::span<const float>(c).subspan(a, b - a);
    }
};

} // namespace

TEST_F(Mix, EachFrameOfTheFixedClockAddsASixtiethOfASecond) {
    const std::size_t before = audio->captured().size();
    frames(90);
    EXPECT_EQ(audio->captured().size() - before, 90u * kPerFrame);
}

// Deactivated or destroyed in the very frame it started (a target that blows up and vanishes),
// a one-shot is heard to its end.
class OneShot : public Mix, public ::testing::WithParamInterface<bool> {};

TEST_P(OneShot, PlaysToItsEndWhenItsObjectGoes) {
    const bool destroy = GetParam();
    // With a frame already captured, the sound does not begin at sample 0, so every window below
    // is counted from start.
    frames(1);
    const std::size_t start = audio->captured().size() / kPerFrame;
    engine::AudioSource& boom = source("Barrel", "explosion");
    boom.play();
    // The object goes between play() and the next present(), so the sound must reach the mix
    // without its source. In the destroyed case boom dangles from here on.
    if (destroy)
        engine.destroyImmediate(boom.object());
    else
        boom.object().setActive(false);
    frames(120);
    // Length in samples, then in whole frames rounded down, so the clip ends inside frame start +
    // lastFrame. The tail check covers the frames from 12 to 7 before that one, and the silence
    // check starts 2 after it. The 120 frames fill the silence window as long as lastFrame is at
    // most 98.
    const std::size_t length = engine::synthesise("explosion").size();
    const std::size_t lastFrame = length / kPerFrame;
    // Loud at once, still sounding near its end, and silent after it.
    EXPECT_GT(rms(window(start, 18)), 0.1);
    EXPECT_GT(peak(window(start + lastFrame - 12, 6)), 0.0005f);
    EXPECT_EQ(peak(window(start + lastFrame + 2, 20)), 0.0f);
    // Silence alone would not show that the finished voice was released; the count does.
    EXPECT_EQ(audio->mixer().voiceCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Either, OneShot, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Destroyed" : "Deactivated"; });

TEST_F(Mix, ALoopStopsWithItsSource) {
    engine::AudioSource& hiss = source("Nozzle", "spray");
    hiss.loop = true;
    hiss.play();
    frames(30);
    // Frames 10 to 29, well after the start and before the source is switched off at frame 30.
    EXPECT_GT(rms(window(10, 20)), 0.01);
    hiss.object().setActive(false);
    frames(30);
    EXPECT_FALSE(hiss.isPlaying());
    // Frames 30 and 31 are left out to give the stop time to take effect; 32 + 28 reaches exactly
    // the end of the 60 frames run.
    EXPECT_EQ(peak(window(32, 28)), 0.0f);
}

// The second play() comes 3 frames (50 ms) after the first, while the thud still sounds. The count
// is read with no further frame, so the new voice must exist as soon as play() returns.
TEST_F(Mix, AOneShotPlayedAgainOverlapsItself) {
    engine::AudioSource& knock = source("Barrel", "thud");
    knock.play();
    frames(3);
    knock.play();
    EXPECT_EQ(audio->mixer().voiceCount(), 2u);
}

struct DistanceCase {
    const char* name;
    float distance;
    float expected; ///< share of the level at 1 m
};

class Distance : public Mix, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(Distance, TurnsASpatialSourceDownByTheInverseOfItsDistance) {
    // At 1 m the source is inside the near range, so this run gives the full level that the other
    // distances are measured against.
    engine::AudioSource& near = source("Near", "explosion", {0.0f, 0.0f, 1.0f});
    near.spatial = true;
    near.play();
    frames(30);
    const double reference = rms(window(0, 30));
    // Stopping and then running 30 frames keeps the reference sound out of the second window,
    // which starts at frame 60. Both windows cover the first 30 frames of the same clip, so their
    // levels compare directly.
    near.stop();
    frames(30);
    engine::AudioSource& far = source("Far", "explosion", {0.0f, 0.0f, GetParam().distance});
    far.spatial = true;
    far.play();
    frames(30);
    // An assertion, because the next line divides by this level: a silent reference must end the
    // test here.
    ASSERT_GT(reference, 0.05);
    EXPECT_NEAR(rms(window(60, 30)) / reference, GetParam().expected, 0.02);
}

// The middle rows follow 10 / distance: 10 / 20 = 0.5 and 10 / 80 = 0.125. At 300 the same rule
// would give about 0.033, which is outside the 0.02 tolerance around 0, so the last row proves a
// real cut-off.
INSTANTIATE_TEST_SUITE_P(Table, Distance,
                         ::testing::Values(DistanceCase{"InsideTheNearRange", 6.0f, 1.0f},
                                           DistanceCase{"TwiceTheNearRange", 20.0f, 0.5f},
                                           DistanceCase{"EightTimes", 80.0f, 0.125f},
                                           DistanceCase{"BeyondTheFarEnd", 300.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mix, ANonSpatialSourceIsHeardTheSameAnywhere) {
    // At 500 m a spatial source would be silent, as the 300 m row of the distance table shows.
    // Here spatial keeps its default.
    engine::AudioSource& click = source("Button", "explosion", {500.0f, 0.0f, 0.0f});
    click.play();
    frames(30);
    EXPECT_GT(rms(window(0, 30)), 0.1);
}

TEST_F(Mix, TheGroupsHaveTheirOwnVolumes) {
    engine::AudioSource& music = source("Music", "music");
    music.group = "music";
    music.loop = true;
    music.play();
    frames(60);
    const double both = rms(window(0, 60));
    audio->mixer().setGroupVolume(engine::SoundGroup::Music, 0.0f);
    frames(60);
    EXPECT_GT(both, 0.05);
    // Frame 60, the first after the volume change, is skipped. The music still loops at zero
    // volume, so it adds nothing to the explosion's window from frame 120.
    EXPECT_EQ(peak(window(61, 59)), 0.0f) << "the music group turned right down";
    source("Barrel", "explosion").play();
    frames(10);
    EXPECT_GT(rms(window(120, 10)), 0.1) << "the effects go on";
}

TEST_F(Mix, TheListenersPauseSparesOnlyWhatIgnoresIt) {
    listener->setEnabled(false); // the complete screen is up
    source("Barrel", "explosion").play();
    frames(30);
    EXPECT_EQ(peak(window(0, 30)), 0.0f);
    // The listener stays disabled, so the explosion is still held back and the level in frames 30
    // to 59 comes from the jingle.
    engine::AudioSource& jingle = source("Jingle", "jingle");
    jingle.ignoreListenerPause = true;
    jingle.play();
    frames(30);
    EXPECT_GT(rms(window(30, 30)), 0.02);
}

TEST_F(Mix, APileOfExplosionsNeverClips) {
    // One explosion has an RMS above 0.1, so its peak is higher still; twelve in step would add up
    // to more than 1.2, past full scale.
    for (int i = 0; i < 12; ++i)
        source("Barrel" + std::to_string(i), "explosion").play();
    frames(60);
    const float loudest = peak(window(0, 60));
    EXPECT_LT(loudest, 0.9f);
    EXPECT_GT(loudest, 0.8f) << "held at the ceiling, not turned to a whisper";
}

TEST_F(Mix, PitchJitterMakesRepeatsDifferTheSameWayEveryRun) {
    // Each call builds a fresh engine from the seed, so two calls share no random state and equal
    // lists show that the seed alone decides the pitches.
    auto pitches = [](std::uint64_t seed) {
        test_support::TestEngine e(engine::EngineConfig{.seed = seed});
        e.scenes().add("Yard", [](engine::Scene&, std::vector<std::string>&) { return true; });
        EXPECT_TRUE(e.loadSceneNow("Yard"));
        auto& s = e.activeScene()->createObject("Car").addComponent<engine::AudioSource>();
        s.clip = "crunch";
        s.pitchJitter = 0.15f;
        std::vector<float> out;
        for (int i = 0; i < 6; ++i) {
            s.play();
            out.push_back(s.lastPitch());
        }
        return out;
    };
    const auto a = pitches(3);
    EXPECT_EQ(a, pitches(3));
    for (float p : a) {
        // A jitter of 0.15 allows 1 - 0.15 to 1 + 0.15. The spread check below keeps a constant
        // pitch from passing.
        EXPECT_GE(p, 0.85f);
        EXPECT_LE(p, 1.15f);
    }
    EXPECT_GT(*std::max_element(a.begin(), a.end()) - *std::min_element(a.begin(), a.end()), 0.02f);
}

TEST(Fader, AQuietSettingStaysAudible) {
    // The level's music setting: about 9 dB down, not 26.
    EXPECT_NEAR(20.0f * std::log10(engine::AudioSystem::faderGain(0.05f)), -8.7f, 0.2f);
    // Full and zero settings map exactly to 1 and 0, and a setting above 1 is clamped, so a fader
    // cannot amplify.
    EXPECT_FLOAT_EQ(engine::AudioSystem::faderGain(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(engine::AudioSystem::faderGain(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine::AudioSystem::faderGain(3.0f), 1.0f);
}

TEST(Mixer, AStaleVoiceIsLeftAlone) {
    engine::Mixer m(engine::kSynthRate);
    m.addClip("tick", std::vector<float>(10, 0.5f));
    const engine::VoiceId first = m.play("tick", {});
    // Twenty samples outlast the ten-sample clip, so this single mix() finishes the voice and
    // frees its slot.
    std::vector<float> out(20);
    m.mix(out);
    EXPECT_FALSE(m.playing(first));
    const engine::VoiceId second = m.play("tick", {});
    EXPECT_EQ(second.slot, first.slot) << "the slot is reused";
    m.stop(first); // a stale id must not stop the new voice
    EXPECT_TRUE(m.playing(second));
    // A name that was neither added nor expected gives an id that tests false.
    EXPECT_FALSE(m.play("nothing", {}));
}

TEST(Mixer, PitchChangesTheLength) {
    engine::Mixer m(engine::kSynthRate);
    m.addClip("tone", std::vector<float>(1000, 0.25f));
    engine::Mixer::Voice fast;
    fast.pitch = 2.0f;
    m.play("tone", fast);
    std::vector<float> out(1000);
    m.mix(out);
    // The clip is a constant 0.25, so nonzero samples count how long the voice sounded: 1000 / 2 =
    // 500, with 2 to spare for the ends.
    const auto heard = std::count_if(out.begin(), out.end(), [](float v) { return v != 0.0f; });
    EXPECT_NEAR(static_cast<double>(heard), 500.0, 2.0);
}

// The sounds are made while the window opens, so the loading screen's music can start before
// its clip exists: the voice waits at its first sample and plays the clip whole once it comes.
TEST(Mixer, AVoiceOnAClipStillComingWaitsForItAndPlaysItFromTheStart) {
    engine::Mixer m(engine::kSynthRate);
    // Without this announcement play() would refuse the name, as it does for an unknown clip.
    m.expectClip("ramp");
    engine::Mixer::Voice v;
    v.loop = true;
    const engine::VoiceId id = m.play("ramp", v);
    ASSERT_TRUE(id) << "a voice, though there is nothing to play yet";
    // Filled with ones so that the zeros checked below must have been written by mix(), not left
    // over.
    std::vector<float> out(64, 1.0f);
    m.mix(out);
    m.mix(out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(m.playing(id));
    std::vector<float> ramp(8);
    // Each sample differs from its neighbour by 0.01, far more than the tolerance, so a voice that
    // had moved on during the 128 silent samples would be caught.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.01f * static_cast<float>(i + 1);
    m.addClip("ramp", ramp);
    std::vector<float> heard(8);
    m.mix(heard);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        EXPECT_NEAR(heard[i], ramp[i], 1e-6f) << "sample " << i << " of the clip";
}

TEST(Mixer, AClipThatCameEmptyEndsItsWaitingVoices) {
    engine::Mixer m(engine::kSynthRate);
    m.expectClip("gone");
    m.addClip("fine", std::vector<float>(4, 0.5f));
    m.expectClip("fine"); // already here: stays as it is
    const engine::VoiceId waiting = m.play("gone", {});
    ASSERT_TRUE(waiting);
    // An empty clip settles the expectation: the waiting voice ends at the next mix(), and later
    // plays are refused instead of waiting for ever.
    m.addClip("gone", {});
    std::vector<float> out(16);
    m.mix(out);
    EXPECT_FALSE(m.playing(waiting));
    EXPECT_FALSE(m.play("gone", {})) << "nothing to play";
    EXPECT_TRUE(m.play("fine", {}));
}
