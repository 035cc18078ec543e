#pragma once
// Audio stand-ins: sources that play named clips, and the scene's listener. Nothing is heard in
// headless runs; the state is what the game and its tests read.

#include "engine/core/component.h"

#include <string>

namespace engine {

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    /// How many times play() ran.
    int playCount() const { return playCount_; }

    void awake() override {
        if (playOnAwake) play();
    }

    static void describe(TypeBuilder<AudioSource>& t) {
        t.field("clip", &AudioSource::clip)
            .field("volume", &AudioSource::volume)
            .field("loop", &AudioSource::loop)
            .field("playOnAwake", &AudioSource::playOnAwake)
            .field("mute", &AudioSource::mute);
        t.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
    }

private:
    bool playing_ = false;
    int playCount_ = 0;
};

/// The scene's ears: while it is disabled the scene is silent.
class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    static void describe(TypeBuilder<AudioListener>&) {}
};

} // namespace engine
