#pragma once
// Sound: audio sources that play the game's named sounds, and the scene's listener. With an
// AudioSystem in the engine (windowed runs) the game's own mixer plays them through SDL2's audio
// device; without one (headless runs) nothing is heard and the state is what the game and its
// tests read.

#include "engine/audio/mixer.h"
#include "engine/core/component.h"
#include "engine/core/frame_output.h"
#include "engine/core/random.h"
#include "engine/core/subsystem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Log;
class AudioSource;
class AudioListener;

/// The sound of the game: every source plays through one software mixer (engine/audio/mixer.h).
///
/// With a device (a window) the mix goes to the sound card; opening it fails softly: with no
/// device there is one warning and then silence, and the game plays on. Captured (headless runs
/// asked for a recording) the mix is kept in memory, 1/60 s of samples for each frame of the
/// fixed clock, the same on every machine. Each frame the sources' gains follow their volume,
/// mute and distance from the listener; the scene is silent while it has listeners and none of
/// them is live (paused, complete or failed), except the sources that ignore the pause.
///
/// One rule for every sound that does not loop: once started it plays to its end, whatever
/// becomes of the object that started it (a target that blows up and vanishes in the same frame
/// is still heard). A looping sound belongs to its source and stops when the source is switched
/// off or destroyed.
class AudioSystem : public Subsystem, public FrameOutput {
public:
    enum class Output { Device, Capture };
    explicit AudioSystem(Log& log, Output output = Output::Device);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// Whether the sound card is open. A window's start does not wait for the card (nor for
    /// the sounds to be made): both happen beside the first frames, and sounds started
    /// meanwhile play once they can. This waits for that to settle.
    bool hasDevice();
    /// Samples mixed and handed to the device that it has not taken yet (0 without a device):
    /// what a test waits out before it reads what the device played.
    std::size_t pendingSamples();
    bool capturing() const { return output_ == Output::Capture; }
    /// Lets go of the device (at exit, and for tests to read what was played); silent after.
    void close();
    /// True when a listener can hear: some listener is live, or the scene has none at all.
    bool listening() const { return listeners_.empty() || liveListeners() > 0; }

    /// After each frame, as one of its outputs: applies every source's volume, mute and distance,
    /// then mixes the frame's sound (to the device, or onto the capture).
    void present(const Engine&, float fraction) override;

    Mixer& mixer() { return mixer_; }
    const Mixer& mixer() const { return mixer_; }
    /// What a capture has mixed so far, mono at kSynthRate.
    const std::vector<float>& captured() const { return captured_; }

    /// The gain a source of `volume` plays at: the fader is shaped for the ear (a cube root), so
    /// a quiet setting such as a level's 0.05 for its music is turned down by about 9 dB rather
    /// than by 26, and stays audible under the effects.
    static float faderGain(float volume);
    /// The share of its level a spatial source keeps at `distance` from the listener: full up to
    /// `minDistance`, then falling as minDistance / distance (6 dB each doubling), silent beyond
    /// `maxDistance`.
    static float distanceGain(float distance, float minDistance, float maxDistance);

    // ---- Used by AudioSource and AudioListener ----
    /// Starts the source's clip as a new voice; false when it cannot (no clip of that name).
    bool start(AudioSource& source);
    void halt(AudioSource& source);
    bool voicePlaying(const AudioSource& source) const;
    /// The source goes (switched off or destroyed): a loop stops, a one-shot plays on alone.
    void release(AudioSource& source, bool stopLoops);
    void listenerAdded(AudioListener& l);
    void listenerRemoved(AudioListener& l);

private:
    struct Preparation;
    /// Takes in what the start-up work has finished (the sounds, the card); with `wait`, waits
    /// for all of it first.
    void collect(bool wait);
    float gainOf(const AudioSource& s) const;
    int liveListeners() const;
    const AudioListener* ears() const;
    void feedDevice();

    Log& log_;
    Output output_;
    Mixer mixer_;
    bool open_ = false;
    /// The card is still being opened: sounds may start, and wait for it.
    bool opening_ = false;
    /// SDL's audio is up (also after a card that would not open, until close()).
    bool sdlAudio_ = false;
    std::uint32_t device_ = 0;
    std::unique_ptr<Preparation> preparing_;
    /// The sources with a voice playing, to follow their gains each frame.
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    std::vector<float> captured_;
    std::vector<float> block_;
    std::vector<std::int16_t> pcm_;
    std::uint64_t capturedUpTo_ = 0;
};

class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    /// "effects" or "music": the mixer group whose volume it plays under.
    std::string group = "effects";
    /// In the world: quieter with distance from the listener (see AudioSystem::distanceGain).
    /// Off, it is heard the same anywhere (music, buttons, the goose's own sounds).
    bool spatial = false;
    float minDistance = 10.0f;
    float maxDistance = 250.0f;
    /// Playback rate; each play() picks it anew within +-pitchJitter of it, so repeats differ.
    float pitch = 1.0f;
    float pitchJitter = 0.0f;
    /// Heard while the listener is switched off (the jingle over the frozen complete screen).
    bool ignoreListenerPause = false;

    /// Plays the clip from the start (again, when it was playing: a one-shot already playing
    /// plays on to its end beside the new one).
    void play();
    void stop();
    /// Playing since play() until stop(); with a device or a capture, until a clip that does
    /// not loop ends.
    bool isPlaying() const;
    /// How many times play() ran.
    int playCount() const { return playCount_; }
    /// The playback rate the last play() picked.
    float lastPitch() const { return lastPitch_; }

    void awake() override;
    /// Switched off or hidden, a source falls silent; a one-shot it started plays on.
    void onDisable() override;
    void onDestroy() override;

    static void describe(TypeBuilder<AudioSource>& t) {
        t.field("clip", &AudioSource::clip)
            .field("volume", &AudioSource::volume)
            .field("loop", &AudioSource::loop)
            .field("playOnAwake", &AudioSource::playOnAwake)
            .field("mute", &AudioSource::mute)
            .field("group", &AudioSource::group)
            .field("spatial", &AudioSource::spatial)
            .field("minDistance", &AudioSource::minDistance)
            .field("maxDistance", &AudioSource::maxDistance)
            .field("pitch", &AudioSource::pitch)
            .field("pitchJitter", &AudioSource::pitchJitter)
            .field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
        t.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
    }

private:
    friend class AudioSystem;
    AudioSystem* system() const;
    bool playing_ = false;
    int playCount_ = 0;
    float lastPitch_ = 1.0f;
    VoiceId voice_;
    Random random_;
    bool randomReady_ = false;
};

/// The scene's ears: sources are heard from its object, and while the scene's listeners are
/// all switched off it is silent.
class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
public:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    bool live() const { return live_; }
    static void describe(TypeBuilder<AudioListener>&) {}

private:
    AudioSystem* system_ = nullptr;
    bool live_ = false;
};

} // namespace engine
