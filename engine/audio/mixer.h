#pragma once
// The game's mixer, in software: voices playing clips into one mono stream, by group (music,
// effects), with per-voice gain and pitch, a pause that spares the voices marked to play through
// it, and a limiter on the sum so a pile of explosions never clips. It knows no device: the
// audio system feeds a sound card from it in a window, and writes it to a file on the fixed clock
// in a capture run, sample for sample the same on every machine.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

enum class SoundGroup : std::uint8_t { Effects, Music };
inline constexpr int kSoundGroups = 2;
/// "effects" or "music"; false for any other name.
bool soundGroupFromName(std::string_view name, SoundGroup& group);

/// A voice playing in the mixer; stale once it ended or was stopped (its slot is then reused
/// under a new generation).
struct VoiceId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0; ///< 0: no voice
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

class Mixer {
public:
    struct Voice {
        float gain = 1.0f;  ///< amplitude, before the group's volume
        float pitch = 1.0f; ///< playback rate: 2 is an octave up and half as long
        bool loop = false;
        SoundGroup group = SoundGroup::Effects;
        /// Heard while the mixer is paused (the level's jingle over its frozen complete screen).
        bool ignorePause = false;
    };

    explicit Mixer(int rate);

    int rate() const { return rate_; }
    /// Mono samples in [-1, 1] at the mixer's rate.
    void addClip(std::string name, std::vector<float> samples);
    /// A clip still being made (the game's sounds are made while the game starts): a voice
    /// started on it waits at its beginning, silent and unmoved, until addClip brings the
    /// samples, and plays from there.
    void expectClip(std::string name);
    /// Has the clip, or is expecting it.
    bool hasClip(std::string_view name) const;

    /// Starts the clip from its beginning; no voice for an unknown or empty clip.
    VoiceId play(std::string_view clip, const Voice& voice);
    bool playing(VoiceId id) const;
    /// The new gain is reached within 5 ms of the next mixed block, so a change never clicks.
    void setGain(VoiceId id, float gain);
    void stop(VoiceId id);
    void stopAll();
    std::size_t voiceCount() const;

    void setGroupVolume(SoundGroup group, float volume);
    float groupVolume(SoundGroup group) const;
    /// Paused, every voice not marked ignorePause falls silent (and goes on playing unheard).
    void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    /// Mixes the next `out.size()` samples (overwriting `out`); voices that reach their end
    /// are freed. The result never leaves [-1, 1]: the limiter holds peaks at about -1 dBFS.
    void mix(std::span<float> out);

private:
    struct Clip {
        std::vector<float> samples;
        bool coming = false; ///< expected, its samples not here yet
    };
    struct Slot {
        std::uint32_t generation = 0;
        bool live = false;
        const Clip* clip = nullptr;
        double position = 0.0; ///< in samples of the clip, fractional under pitch
        Voice voice;
        float heard = 0.0f; ///< the gain applied at the end of the last block (for the ramp)
        bool fresh = true;  ///< not mixed yet: it starts at its gain, with no ramp
    };
    Slot* find(VoiceId id);
    const Slot* find(VoiceId id) const;
    float targetGain(const Slot& s) const;

    int rate_;
    /// Nodes keep their place, so a voice's clip stays where it is when its samples arrive.
    std::unordered_map<std::string, Clip> clips_;
    std::vector<Slot> slots_;
    float groupVolume_[kSoundGroups] = {1.0f, 1.0f};
    bool paused_ = false;
    float limiterGain_ = 1.0f;
    std::vector<float> scratch_;
};

} // namespace engine
