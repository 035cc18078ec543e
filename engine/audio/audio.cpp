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

/// What a start leaves to other threads: the game's sounds, made side by side on the cores (each
/// from its recipe alone, so the clips are the same bits whichever thread made them), and the
/// sound card, whose opening can take a tenth of a second and more while SDL tries its drivers
/// in turn. Neither holds up the window's first picture.
struct AudioSystem::Preparation {
    std::vector<std::vector<std::int16_t>> made;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::vector<std::thread> makers;
    bool clipsIn = false;

    std::thread opener;
    std::atomic<bool> openerDone{false};
    std::uint32_t device = 0;
    std::string why; ///< the driver's reason when no card opened

    void make(const std::vector<std::string>& names) {
        for (std::size_t k = next++; k < names.size(); k = next++) {
            made[k] = synthesise(names[k]);
            ++finished;
        }
    }

    void startMaking(const std::vector<std::string>& names) {
        made.resize(names.size());
#ifndef __EMSCRIPTEN__
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min<unsigned>(cores, 8); ++i) {
            try {
                makers.emplace_back([this, &names] { make(names); });
            } catch (const std::system_error&) {
                break; // no more threads to be had: the ones there are share the rest
            }
        }
#endif
        // Without a thread to spare (the browser has none) they are made here and now.
        if (makers.empty()) make(names);
    }

    void open() {
        SDL_AudioSpec want{};
        want.freq = kSynthRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        // SDL converts to what the card takes; the game's frames queue the mix (no audio thread
        // of ours touches the game).
        device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device == 0) why = SDL_GetError();
        openerDone = true;
    }
};

AudioSystem::AudioSystem(Log& log, Output output)
    : log_(log), output_(output), mixer_(kSynthRate), preparing_(std::make_unique<Preparation>()) {
    const std::vector<std::string>& names = soundNames();
    preparing_->startMaking(names);
    if (output_ == Output::Capture) {
        // A capture is the same sample for sample in every run: its sounds are all there
        // before its first frame.
        collect(true);
        return;
    }
    for (const std::string& name : names)
        mixer_.expectClip(name);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game plays silently");
        return;
    }
    sdlAudio_ = true;
    opening_ = true;
#ifndef __EMSCRIPTEN__
    try {
        preparing_->opener = std::thread([p = preparing_.get()] { p->open(); });
    } catch (const std::system_error&) {
        preparing_->open();
    }
#else
    preparing_->open();
#endif
    collect(false);
}

AudioSystem::~AudioSystem() {
    // Sources are gone by now (their scenes unloaded first) and hold no voice of ours.
    close();
}

void AudioSystem::collect(bool wait) {
    if (!preparing_) return;
    Preparation& p = *preparing_;
    const std::vector<std::string>& names = soundNames();
    if (!p.clipsIn && (wait || p.finished == names.size())) {
        for (std::thread& t : p.makers)
            t.join();
        p.makers.clear();
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::vector<std::int16_t>& pcm = p.made[k];
            std::vector<float> samples(pcm.size());
            for (std::size_t i = 0; i < pcm.size(); ++i)
                samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
            mixer_.addClip(names[k], std::move(samples));
        }
        p.made.clear();
        p.clipsIn = true;
    }
    if (opening_ && (wait || p.openerDone)) {
        if (p.opener.joinable()) p.opener.join();
        opening_ = false;
        if (p.device != 0) {
            device_ = p.device;
            open_ = true;
            SDL_PauseAudioDevice(device_, 0);
        } else {
            log_.warning("audio: no sound device (" + p.why + "); the game plays silently");
            // What started while the card was being opened will not be heard; the sources
            // keep playing as far as the game can tell, as they do without a card.
            for (AudioSource* s : sources_)
                s->voice_ = {};
            sources_.clear();
            mixer_.stopAll();
        }
    }
    if (p.clipsIn && !opening_) preparing_.reset();
}

bool AudioSystem::hasDevice() {
    collect(true);
    return open_;
}

void AudioSystem::close() {
    collect(true);
    for (AudioSource* s : sources_)
        s->voice_ = {};
    sources_.clear();
    mixer_.stopAll();
    if (open_) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
        open_ = false;
    }
    // After a card that would not open too: letting go of SDL's audio can wait out its
    // drivers' own threads, which belongs to the end of the game rather than to a frame.
    if (sdlAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio_ = false;
    }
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
    collect(false);
    if (!open_ && !opening_ && !capturing()) return false;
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
    collect(false);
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

std::size_t AudioSystem::pendingSamples() {
    collect(true);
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
            random_ = engine().randomStream("audio:", object());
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
