#pragma once
// Sound: audio sources that play the game's named sounds, and the scene's listener. With an
// AudioSystem in the engine (windowed runs) the sounds are heard through SDL2_mixer; without
// one (headless runs) nothing is heard and the state is what the game and its tests read.

#include "engine/core/component.h"
#include "engine/core/frame_output.h"
#include "engine/core/subsystem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class Log;
class AudioSource;

/// The sound device and the game's sounds (made in code, engine/audio/synth.h).
///
/// Opening fails softly: with no device there is one warning and then silence, and the game
/// plays on. Sources heard through it follow their volume and mute every frame; the scene is
/// silent while it has listeners and none of them is live (paused, complete or failed).
class AudioSystem : public Subsystem, public FrameOutput {
public:
    explicit AudioSystem(Log& log);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool hasDevice() const { return open_; }
    /// Lets go of the device (at exit, and for tests to read what was played); silent after.
    void close();
    /// True when a listener can hear: some listener is live, or the scene has none at all.
    bool listening() const { return listeners_ == 0 || liveListeners_ > 0; }

    /// After each frame, as one of its outputs: frees the channels whose clip ended and applies
    /// every playing source's volume and mute.
    void present(const Engine&, float fraction) override;

    // ---- Used by AudioSource and AudioListener ----
    /// Starts the clip on a free channel; -1 when it cannot (no device, unknown clip).
    int start(AudioSource& source);
    void halt(AudioSource& source);
    bool channelPlaying(const AudioSource& source) const;
    void forget(AudioSource& source);
    void listenerAdded() { ++listeners_; }
    void listenerRemoved() { --listeners_; }
    void listenerLive(bool live) { liveListeners_ += live ? 1 : -1; }

private:
    void apply(AudioSource& source) const;

    Log& log_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
    /// The source playing on each channel, null for a free one.
    std::vector<AudioSource*> channels_;
    int listeners_ = 0;
    int liveListeners_ = 0;
};

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    /// Plays the clip from the start (again, when it was playing).
    void play();
    void stop();
    /// Playing since play() until stop(); with a device, until a clip that does not loop ends.
    bool isPlaying() const;
    /// How many times play() ran.
    int playCount() const { return playCount_; }

    void awake() override {
        if (playOnAwake) play();
    }
    /// Switched off or hidden, a source falls silent.
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<AudioSource>& t) {
        t.field("clip", &AudioSource::clip)
            .field("volume", &AudioSource::volume)
            .field("loop", &AudioSource::loop)
            .field("playOnAwake", &AudioSource::playOnAwake)
            .field("mute", &AudioSource::mute);
        t.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
    }

private:
    friend class AudioSystem;
    AudioSystem* system() const;
    bool playing_ = false;
    int playCount_ = 0;
    int channel_ = -1;
};

/// The scene's ears: while the scene's listeners are all switched off it is silent.
class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void describe(TypeBuilder<AudioListener>&) {}

private:
    AudioSystem* system_ = nullptr;
    bool live_ = false;
};

} // namespace engine
