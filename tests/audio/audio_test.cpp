// Sound through a real mixer: SDL's disk driver writes the mixed output to a file, so a test can
// hear whether a barrel's explosion made sound and whether the listener's switch silences it.
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_engine.h"
#include "tests/support/web_skip.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

class Audio : public ::testing::Test {
protected:
    test_support::TempDir dir{"pondrage-audio"};
    test_support::TestEngine engine;
    engine::MemorySink sink{engine.log()};
    engine::AudioSystem* audio = nullptr;
    engine::AudioSource* boom = nullptr;
    engine::AudioListener* listener = nullptr;

    std::filesystem::path output() const { return dir.path() / "mixed.raw"; }

    void open(const char* driver = "disk") {
        addSound(driver);
        loadYard(false);
        frame();
    }
    /// The sound system on SDL's `driver` ("disk" writes the mix to output()).
    void addSound(const char* driver) {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        ::setenv("SDL_DISKAUDIOFILE", output().c_str(), 1);
        // A few milliseconds a buffer: faster than real time, still paced.
        ::setenv("SDL_DISKAUDIODELAY", "3", 1);
        audio = &engine.addSubsystem(std::make_unique<engine::AudioSystem>(engine.log()));
    }
    /// A listener and a barrel with the explosion on it, started as it wakes when asked.
    void loadYard(bool playOnAwake) {
        engine.scenes().add(
            "Yard", [this, playOnAwake](engine::Scene& s, std::vector<std::string>&) {
                listener = &s.createObject("Camera").addComponent<engine::AudioListener>();
                boom = &s.createObject("Barrel").addComponent<engine::AudioSource>();
                boom->clip = "explosion";
                boom->playOnAwake = playOnAwake;
                return true;
            });
        ASSERT_TRUE(engine.loadSceneNow("Yard"));
    }
    /// One frame as the app's loop runs it: the tick, then the sound as the frame's output.
    void frame() {
        engine.tick(1.0f / 60.0f);
        audio->present(engine, engine.time().fixedStepFraction);
    }
    /// Lets the mixer run, a frame every 10 ms, until it has written at least `bytes` of sound
    /// past what it had (the disk driver's pace depends on how busy the machine is), or until
    /// `done` holds; gives up after 10 s.
    void run(std::uintmax_t bytes, const std::function<bool()>& done = {}) {
        const std::uintmax_t from = written();
        for (int t = 0; t < 10000; t += 10) {
            frame();
            if (done ? done() : written() >= from + bytes) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the mixer did not get on";
    }
    /// Stops mixing and waits until the device has taken everything queued, and a few of its
    /// buffers more, so the file holds all the sound mixed so far. (A device just opened can
    /// write silence of its own for a while before it takes the queue, so bytes written alone
    /// say nothing of what was heard.)
    void drain() {
        for (int t = 0; t < 10000 && audio->pendingSamples() > 0; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(audio->pendingSamples(), 0u) << "the device never took the queued sound";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::uintmax_t written() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(output(), ec);
        return ec ? 0 : n;
    }
    /// The loudest sample the device was given (waits for the queue, then closes the device
    /// to flush the file).
    int peak() {
        drain();
        audio->close();
        std::ifstream in(output(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        int loudest = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto s =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                          (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        }
        return loudest;
    }
    void TearDown() override { ::unsetenv("SDL_AUDIODRIVER"); }
};

} // namespace

TEST_F(Audio, AnExplosionIsHeard) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoThreads); // the disk driver mixes on one
    open();
    ASSERT_TRUE(audio->hasDevice());
    boom->play();
    run(26400); // about 150 ms of sound
    EXPECT_GT(peak(), 4000);
    EXPECT_TRUE(sink.texts("warn").empty());
}

// The loading screen starts its music in the first frame, while the card may still be opening
// and the sounds still being made: it is heard all the same, once they are ready.
TEST_F(Audio, ASoundStartedInTheFirstFrameIsHeard) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoThreads); // the disk driver mixes on one
    addSound("disk");
    loadYard(true);
    EXPECT_TRUE(boom->isPlaying());
    run(0, [&] { return audio->mixer().voiceCount() == 0; }); // until it has played out
    EXPECT_GT(peak(), 4000);
    EXPECT_TRUE(sink.texts("warn").empty());
}

TEST_F(Audio, NothingIsHeardWhileTheListenerIsOff) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoThreads); // the disk driver mixes on one
    open();
    listener->setEnabled(false); // as pause, complete and fail do
    boom->play();
    run(26400); // about 150 ms of sound
    EXPECT_EQ(peak(), 0);
    EXPECT_TRUE(boom->isPlaying()) << "still playing, only not heard";
}

TEST_F(Audio, AMutedSourceIsSilent) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoThreads); // the disk driver mixes on one
    open();
    boom->mute = true;
    boom->play();
    run(17600); // about 100 ms of sound
    EXPECT_EQ(peak(), 0);
}

TEST_F(Audio, MutingWhilePlayingSilencesFromTheNextFrame) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoThreads); // the disk driver mixes on one
    open();
    boom->clip = "music";
    boom->loop = true;
    boom->play();
    run(8800); // about 50 ms of sound
    boom->mute = true;
    frame();
    drain();
    const auto heardBefore = std::filesystem::file_size(output());
    run(26400); // about 150 ms of sound
    drain();
    audio->close();
    // Everything written after the frame that muted it is silence (allowing the gain's short
    // glide, the device's own buffer and the part of the file not flushed when it was measured).
    std::ifstream in(output(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudestAfter = 0;
    for (std::size_t i = heardBefore + 16384; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                 (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        loudestAfter = std::max(loudestAfter, std::abs(static_cast<int>(v)));
    }
    EXPECT_GT(bytes.size(), heardBefore + 16384) << "the mixer kept running";
    EXPECT_EQ(loudestAfter, 0);
}

TEST_F(Audio, AClipThatDoesNotLoopEndsAndALoopGoesOn) {
    PONDRAGE_SKIP_ON_WEB(test_support::kNoThreads); // the disk driver mixes on one
    open();
    boom->clip = "click"; // 40 ms
    boom->play();
    engine::AudioSource& hiss = engine.findObject("Barrel")->addComponent<engine::AudioSource>();
    hiss.clip = "spray"; // one second, looped
    hiss.loop = true;
    hiss.play();
    run(0, [&] { return !boom->isPlaying(); });
    run(176400); // a second more: the loop goes past its end
    EXPECT_FALSE(boom->isPlaying());
    EXPECT_TRUE(hiss.isPlaying());
    hiss.stop();
    EXPECT_FALSE(hiss.isPlaying());
}

TEST_F(Audio, HiddenSourcesFallSilent) {
    open();
    boom->clip = "music";
    boom->loop = true;
    boom->play();
    boom->object().setActive(false);
    EXPECT_FALSE(boom->isPlaying());
}

TEST_F(Audio, WithoutADeviceOneWarningAndTheGameGoesOn) {
    open("no-such-driver");
    EXPECT_FALSE(audio->hasDevice());
    boom->play();
    boom->play();
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(boom->isPlaying());
    EXPECT_EQ(boom->playCount(), 2);
    const auto warnings = sink.texts("warn");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("plays silently"), std::string::npos) << warnings[0];
}

namespace {

class Sounds : public ::testing::TestWithParam<std::string> {};

TEST_P(Sounds, AreAudibleUnclippedAndTheSameEveryRun) {
    const auto s = engine::synthesise(GetParam());
    ASSERT_FALSE(s.empty());
    int loudest = 0;
    for (std::int16_t v : s)
        loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_GT(loudest, 3000) << "audible";
    EXPECT_LE(loudest, 32000) << "not clipped";
    EXPECT_EQ(s, engine::synthesise(GetParam()));
    EXPECT_LT(s.size(), static_cast<std::size_t>(engine::kSynthRate) * 20) << "short clips";
}

INSTANTIATE_TEST_SUITE_P(Every, Sounds, ::testing::ValuesIn(engine::soundNames()),
                         [](const auto& info) { return info.param; });

} // namespace

TEST(SoundNames, UnknownNamesHaveNoSound) {
    EXPECT_TRUE(engine::isSoundName("explosion"));
    EXPECT_FALSE(engine::isSoundName("Explosion"));
    EXPECT_FALSE(engine::isSoundName(""));
    EXPECT_TRUE(engine::synthesise("kazoo").empty());
}

TEST(SoundNames, TheMusicLoopsWithoutAClick) {
    const auto m = engine::synthesise("music");
    ASSERT_GT(m.size(), 2u);
    // The last sample leads back into the first without a jump.
    EXPECT_LT(std::abs(int(m.back()) - int(m.front())), 2000);
    EXPECT_EQ(m.size() % (engine::kSynthRate / 2), 0u) << "a whole number of beats";
}
