#include "engine/audio/audio.h"

#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>

namespace engine {

// ---- AudioSystem ----

AudioSystem::AudioSystem(Log& log) : log_(log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game plays silently");
        return;
    }
    if (Mix_OpenAudio(kSynthRate, AUDIO_S16SYS, 2, 1024) != 0) {
        log_.warning(std::string("audio: no sound device (") + Mix_GetError() +
                     "); the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    channels_.assign(static_cast<std::size_t>(Mix_AllocateChannels(32)), nullptr);
    for (const std::string& name : soundNames()) {
        const std::vector<std::uint8_t> wav = wavFile(synthesise(name), kSynthRate);
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        // The mixer converts to the device's format while loading, so the buffer can go after.
        if (Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr)
            chunks_.emplace(name, chunk);
        else
            log_.warning("audio: sound \"" + name + "\" could not be made: " + Mix_GetError());
    }
}

AudioSystem::~AudioSystem() {
    // Sources are gone by now (their scenes unloaded first) and hold no channel of ours.
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioSystem::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (AudioSource*& s : channels_)
        if (s) {
            s->channel_ = -1;
            s = nullptr;
        }
    for (auto& [name, chunk] : chunks_)
        Mix_FreeChunk(chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

void AudioSystem::apply(AudioSource& s) const {
    if (s.channel_ < 0) return;
    const float v = (s.mute || !listening()) ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    Mix_Volume(s.channel_, static_cast<int>(v * MIX_MAX_VOLUME + 0.5f));
}

int AudioSystem::start(AudioSource& source) {
    if (!open_) return -1;
    halt(source);
    auto it = chunks_.find(source.clip);
    if (it == chunks_.end()) return -1;
    const int channel = Mix_PlayChannel(-1, it->second, source.loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(channels_.size())) return -1;
    // A channel taken from a finished source: that source is no longer heard.
    if (AudioSource* old = channels_[static_cast<std::size_t>(channel)]) old->channel_ = -1;
    channels_[static_cast<std::size_t>(channel)] = &source;
    source.channel_ = channel;
    apply(source);
    return channel;
}

void AudioSystem::halt(AudioSource& source) {
    if (source.channel_ < 0) return;
    Mix_HaltChannel(source.channel_);
    channels_[static_cast<std::size_t>(source.channel_)] = nullptr;
    source.channel_ = -1;
}

bool AudioSystem::channelPlaying(const AudioSource& source) const {
    return source.channel_ >= 0 && Mix_Playing(source.channel_) != 0;
}

void AudioSystem::forget(AudioSource& source) {
    halt(source);
}

void AudioSystem::present(const Engine&, float) {
    if (!open_) return;
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        AudioSource* s = channels_[c];
        if (!s) continue;
        if (Mix_Playing(static_cast<int>(c)) == 0) {
            // Ended on its own: the channel is free again.
            s->channel_ = -1;
            s->playing_ = false;
            channels_[c] = nullptr;
            continue;
        }
        apply(*s);
    }
}

// ---- AudioSource ----

AudioSystem* AudioSource::system() const {
    return engine().subsystem<AudioSystem>();
}

void AudioSource::play() {
    playing_ = true;
    ++playCount_;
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
    if (playing_) stop();
}

void AudioSource::onDestroy() {
    if (AudioSystem* s = system()) s->forget(*this);
}

// ---- AudioListener ----

void AudioListener::awake() {
    system_ = engine().subsystem<AudioSystem>();
    if (system_) system_->listenerAdded();
}

void AudioListener::onEnable() {
    if (system_ && !live_) system_->listenerLive(true);
    live_ = true;
}

void AudioListener::onDisable() {
    if (system_ && live_) system_->listenerLive(false);
    live_ = false;
}

void AudioListener::onDestroy() {
    if (!system_) return;
    if (live_) system_->listenerLive(false);
    live_ = false;
    system_->listenerRemoved();
    system_ = nullptr;
}

} // namespace engine
