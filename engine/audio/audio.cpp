#include "engine/audio/audio.h"

#include "engine/audio/synth.h"
#include "engine/base/log.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace engine {

namespace {
/// How much sound the device is kept ahead by: enough to ride out a slow frame, little enough
/// that a ram is heard with the picture.
constexpr float kDeviceLead = 0.1f;
} // namespace

// ---- AudioSystem ----

AudioSystem::AudioSystem(Log& log, Output output) : log_(log), output_(output), mixer_(kSynthRate) {
    const std::vector<std::string>& names = soundNames();
    std::vector<std::vector<std::int16_t>> made(names.size());
#ifdef __EMSCRIPTEN__
    for (std::size_t k = 0; k < names.size(); ++k)
        made[k] = synthesise(names[k]);
#else
    // Each sound is made from its recipe alone, so they are made side by side: the start waits
    // for the longest one instead of all of them one after another (a third of a window's
    // start). The clips are the same bits whichever thread made them.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < names.size(); k = next++)
            made[k] = synthesise(names[k]);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> makers;
    for (unsigned i = 1; i < std::min<unsigned>(cores, 8); ++i) {
        try {
            makers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // no more threads to be had: the ones there are share the rest
        }
    }
    work();
    for (std::thread& t : makers)
        t.join();
#endif
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::vector<std::int16_t>& pcm = made[k];
        std::vector<float> samples(pcm.size());
        for (std::size_t i = 0; i < pcm.size(); ++i)
            samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
        mixer_.addClip(names[k], std::move(samples));
    }
    if (output_ == Output::Capture) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game plays silently");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kSynthRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    // SDL converts to what the card takes; the game's frames queue the mix (no audio thread of
    // ours touches the game).
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        log_.warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() {
    // Sources are gone by now (their scenes unloaded first) and hold no voice of ours.
    close();
}

void AudioSystem::close() {
    for (AudioSource* s : sources_)
        s->voice_ = {};
    sources_.clear();
    mixer_.stopAll();
    if (!open_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

float AudioSystem::faderGain(float volume) {
    return std::cbrt(std::clamp(volume, 0.0f, 1.0f));
}

float AudioSystem::distanceGain(float distance, float minDistance, float maxDistance) {
    if (distance >= maxDistance) return 0.0f;
    const float near = std::max(minDistance, 0.01f);
    return distance <= near ? 1.0f : near / distance;
}

int AudioSystem::liveListeners() const {
    return static_cast<int>(std::count_if(listeners_.begin(), listeners_.end(),
                                          [](const AudioListener* l) { return l->live(); }));
}

const AudioListener* AudioSystem::ears() const {
    for (const AudioListener* l : listeners_)
        if (l->live()) return l;
    return listeners_.empty() ? nullptr : listeners_.front();
}

float AudioSystem::gainOf(const AudioSource& s) const {
    if (s.mute) return 0.0f;
    float gain = faderGain(s.volume);
    if (s.spatial)
        if (const AudioListener* l = ears())
            gain *= distanceGain(glm::length(s.object().position() - l->object().position()),
                                 s.minDistance, s.maxDistance);
    return gain;
}

bool AudioSystem::start(AudioSource& source) {
    if (!open_ && !capturing()) return false;
    mixer_.setPaused(!listening());
    // A loop restarts; a one-shot already under way plays out beside the new one.
    if (source.loop)
        halt(source);
    else
        release(source, false);
    Mixer::Voice v;
    v.gain = gainOf(source);
    v.pitch = source.lastPitch_;
    v.loop = source.loop;
    v.ignorePause = source.ignoreListenerPause;
    if (!soundGroupFromName(source.group, v.group)) v.group = SoundGroup::Effects;
    source.voice_ = mixer_.play(source.clip, v);
    if (!source.voice_) return false;
    sources_.push_back(&source);
    return true;
}

void AudioSystem::halt(AudioSource& source) {
    mixer_.stop(source.voice_);
    release(source, false);
}

void AudioSystem::release(AudioSource& source, bool stopLoops) {
    if (stopLoops && source.loop) mixer_.stop(source.voice_);
    source.voice_ = {};
    std::erase(sources_, &source);
}

bool AudioSystem::voicePlaying(const AudioSource& source) const {
    return mixer_.playing(source.voice_);
}

void AudioSystem::listenerAdded(AudioListener& l) {
    listeners_.push_back(&l);
}

void AudioSystem::listenerRemoved(AudioListener& l) {
    std::erase(listeners_, &l);
}

void AudioSystem::present(const Engine& engine, float) {
    mixer_.setPaused(!listening());
    for (std::size_t i = 0; i < sources_.size();) {
        AudioSource* s = sources_[i];
        if (!mixer_.playing(s->voice_)) {
            // Ended on its own.
            s->voice_ = {};
            s->playing_ = false;
            sources_.erase(sources_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        mixer_.setGain(s->voice_, gainOf(*s));
        ++i;
    }
    if (capturing()) {
        // The frame's share of the clock, so a fixed 1/60 s clock gives exactly 735 samples a
        // frame and the capture lines up with the frames.
        const auto upTo = static_cast<std::uint64_t>(
            std::llround(engine.time().unscaledTime * static_cast<double>(kSynthRate)));
        if (upTo <= capturedUpTo_) return;
        const std::size_t from = captured_.size();
        captured_.resize(from + static_cast<std::size_t>(upTo - capturedUpTo_));
        mixer_.mix(std::span<float>(captured_).subspan(from));
        capturedUpTo_ = upTo;
        return;
    }
    if (open_) feedDevice();
}

std::size_t AudioSystem::pendingSamples() const {
    return open_ ? SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t) : 0;
}

void AudioSystem::feedDevice() {
    const std::size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t);
    const auto lead = static_cast<std::size_t>(kDeviceLead * kSynthRate);
    if (queued >= lead) return;
    block_.resize(lead - queued);
    mixer_.mix(block_);
    pcm_.resize(block_.size());
    for (std::size_t i = 0; i < block_.size(); ++i)
        pcm_[i] = static_cast<std::int16_t>(std::lround(block_[i] * 32767.0f));
    SDL_QueueAudio(device_, pcm_.data(), static_cast<Uint32>(pcm_.size() * sizeof(std::int16_t)));
}

// ---- AudioSource ----

AudioSystem* AudioSource::system() const {
    return engine().service<AudioSystem>();
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::play() {
    playing_ = true;
    ++playCount_;
    lastPitch_ = pitch;
    if (pitchJitter > 0.0f) {
        // Its own stream: a sound's variety never shifts the draws of the game or the bot.
        if (!randomReady_) {
            random_ = engine().randomStream("audio:" + object().path());
            randomReady_ = true;
        }
        lastPitch_ = pitch * random_.range(1.0f - pitchJitter, 1.0f + pitchJitter);
    }
    if (AudioSystem* s = system()) s->start(*this);
}

void AudioSource::stop() {
    playing_ = false;
    if (AudioSystem* s = system()) s->halt(*this);
}

bool AudioSource::isPlaying() const {
    return playing_;
}

void AudioSource::onDisable() {
    if (!playing_) return;
    playing_ = false;
    if (AudioSystem* s = system()) s->release(*this, true);
}

void AudioSource::onDestroy() {
    if (AudioSystem* s = system()) s->release(*this, true);
}

// ---- AudioListener ----

void AudioListener::awake() {
    system_ = engine().service<AudioSystem>();
    if (system_) system_->listenerAdded(*this);
}

void AudioListener::onEnable() {
    live_ = true;
}

void AudioListener::onDisable() {
    live_ = false;
}

void AudioListener::onDestroy() {
    live_ = false;
    if (system_) system_->listenerRemoved(*this);
    system_ = nullptr;
}

} // namespace engine
