// What a player hears in a level, from the captured mix of a bot run (1/60 s of samples a frame,
// no device): every explosion stands well above the music, every counted ram is heard, the music
// itself is audible, and no sample clips.
#include "app/session.h"
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/objectives/barrel_hit.h"
#include "tests/support/bot_level.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPerFrame = engine::kSynthRate / 60;

double dbfs(std::span<const float> s) {
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(std::max(sum / static_cast<double>(std::max<std::size_t>(s.size(), 1)),
                                      1e-12));
}

double peakDb(std::span<const float> s) {
    float p = 1e-6f;
    for (float v : s)
        p = std::max(p, std::abs(v));
    return 20.0 * std::log10(static_cast<double>(p));
}

struct LevelMix {
    std::vector<float> samples;
    /// Frames (counted from the first captured one) at which a target vanished with its bang.
    std::vector<std::size_t> explosions;
    /// Frames at which a target's explosion effect (its fireball) burst.
    std::vector<std::size_t> bursts;
    /// Frames of the first counted ram on each target.
    std::vector<std::size_t> rams;
    std::vector<int> completed;
};

LevelMix playLevel(int level, std::uint64_t seed) {
    test_support::BotLevel run({.level = level, .seed = seed, .captureAudio = true});
    LevelMix mix;
    if (!run.ready()) return mix;
    engine::Engine& e = run.engine();
    engine::AudioSystem* audio = run.session().audio();
    EXPECT_NE(audio, nullptr);
    if (!audio) return mix;
    std::map<game::barrelHit*, bool> gone, rammed, burst;
    const std::size_t first = audio->captured().size();
    run.play(60 * 120, [&] {
        const std::size_t frame = (audio->captured().size() - first) / kPerFrame;
        e.activeScene()->forEachObject([&](engine::Object& obj) {
            auto* target = obj.getComponent<game::barrelHit>();
            if (!target || gone[target]) return;
            if (!rammed[target] && (target->oneTimeCheck || target->totalCount > 0)) {
                rammed[target] = true;
                mix.rams.push_back(frame);
            }
            const engine::Object* effect =
                target->barrelBoom ? target->barrelBoom : target->carBoom;
            if (!burst[target] && effect && effect->activeSelf()) {
                burst[target] = true;
                mix.bursts.push_back(frame);
            }
            if (!obj.activeInHierarchy() && (target->oneTimeCheck || target->totalCount >= 3)) {
                gone[target] = true;
                mix.explosions.push_back(frame);
            }
        });
    });
    mix.samples.assign(audio->captured().begin() + static_cast<std::ptrdiff_t>(first),
                       audio->captured().end());
    mix.completed = run.report().completed;
    return mix;
}

class LevelSound : public ::testing::TestWithParam<int> {};

TEST_P(LevelSound, EveryExplosionStandsWellAboveTheMusicAndNothingClips) {
    const LevelMix mix = playLevel(GetParam(), 1);
    ASSERT_EQ(mix.completed, std::vector<int>{GetParam()});
    ASSERT_FALSE(mix.explosions.empty());
    std::span<const float> all(mix.samples);
    // The music floor: the first two seconds, before anything is rammed.
    ASSERT_GT(mix.rams.front(), 120u);
    const double music = dbfs(all.subspan(0, 120 * kPerFrame));
    EXPECT_GT(music, -26.0) << "the music is audible in a level";
    EXPECT_LT(music, -18.0) << "and stays under the effects";
    for (std::size_t frame : mix.explosions) {
        ASSERT_LE((frame + 18) * kPerFrame, all.size());
        const double bang = dbfs(all.subspan(frame * kPerFrame, 18 * kPerFrame));
        EXPECT_GT(bang, music + 10.0) << "the explosion at frame " << frame;
    }
    // The fireball is heard as it bursts, seconds before the wreck vanishes with its bang.
    ASSERT_FALSE(mix.bursts.empty());
    for (std::size_t frame : mix.bursts) {
        ASSERT_LE((frame + 18) * kPerFrame, all.size());
        const double blast = dbfs(all.subspan(frame * kPerFrame, 18 * kPerFrame));
        EXPECT_GT(blast, music + 10.0) << "the fireball at frame " << frame;
    }
    // Every counted ram is heard over the music: its knock or crunch peaks well above the
    // music's level.
    for (std::size_t frame : mix.rams) {
        ASSERT_LE((frame + 9) * kPerFrame, all.size());
        const double knock = peakDb(all.subspan(frame * kPerFrame, 9 * kPerFrame));
        EXPECT_GT(knock, music + 10.0) << "the ram at frame " << frame;
    }
    const float loudest =
        *std::max_element(mix.samples.begin(), mix.samples.end(),
                          [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(std::abs(loudest), 0.9f) << "no sample clips";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSound, ::testing::Values(1, 2, 4),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

} // namespace
