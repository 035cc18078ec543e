#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
/// The limiter's ceiling, about -1 dBFS: what the sum may reach before it is held down.
constexpr float kCeiling = 0.89f;
/// Seconds for the limiter to let go again after a peak.
constexpr float kRelease = 0.15f;
} // namespace

bool soundGroupFromName(std::string_view name, SoundGroup& group) {
    if (name == "effects") {
        group = SoundGroup::Effects;
        return true;
    }
    if (name == "music") {
        group = SoundGroup::Music;
        return true;
    }
    return false;
}

Mixer::Mixer(int rate) : rate_(rate) {}

void Mixer::addClip(std::string name, std::vector<float> samples) {
    Clip& clip = clips_[std::move(name)];
    clip.samples = std::move(samples);
    clip.coming = false;
}

void Mixer::expectClip(std::string name) {
    Clip& clip = clips_[std::move(name)];
    if (clip.samples.empty()) clip.coming = true;
}

bool Mixer::hasClip(std::string_view name) const {
    return clips_.find(std::string(name)) != clips_.end();
}

Mixer::Slot* Mixer::find(VoiceId id) {
    if (!id || id.slot >= slots_.size()) return nullptr;
    Slot& s = slots_[id.slot];
    return s.live && s.generation == id.generation ? &s : nullptr;
}

const Mixer::Slot* Mixer::find(VoiceId id) const {
    return const_cast<Mixer*>(this)->find(id);
}

VoiceId Mixer::play(std::string_view clip, const Voice& voice) {
    auto it = clips_.find(std::string(clip));
    if (it == clips_.end() || (it->second.samples.empty() && !it->second.coming)) return {};
    std::size_t index = 0;
    while (index < slots_.size() && slots_[index].live)
        ++index;
    if (index == slots_.size()) slots_.emplace_back();
    Slot& s = slots_[index];
    s.generation += 1;
    s.live = true;
    s.clip = &it->second;
    s.position = 0.0;
    s.voice = voice;
    s.voice.pitch = std::max(voice.pitch, 0.01f);
    s.fresh = true;
    // A voice starts at its own level: a ramp up from silence would soften every attack.
    s.heard = targetGain(s);
    return {static_cast<std::uint32_t>(index), s.generation};
}

bool Mixer::playing(VoiceId id) const {
    return find(id) != nullptr;
}

void Mixer::setGain(VoiceId id, float gain) {
    if (Slot* s = find(id)) s->voice.gain = gain;
}

void Mixer::stop(VoiceId id) {
    if (Slot* s = find(id)) s->live = false;
}

void Mixer::stopAll() {
    for (Slot& s : slots_)
        s.live = false;
}

std::size_t Mixer::voiceCount() const {
    return static_cast<std::size_t>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.live; }));
}

void Mixer::setGroupVolume(SoundGroup group, float volume) {
    groupVolume_[static_cast<int>(group)] = std::clamp(volume, 0.0f, 1.0f);
}

float Mixer::groupVolume(SoundGroup group) const {
    return groupVolume_[static_cast<int>(group)];
}

float Mixer::targetGain(const Slot& s) const {
    if (paused_ && !s.voice.ignorePause) return 0.0f;
    return std::max(s.voice.gain, 0.0f) * groupVolume_[static_cast<int>(s.voice.group)];
}

void Mixer::mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    if (out.empty()) return;
    // Gain changes glide over a few milliseconds: no click, and no lag worth hearing.
    const float ramp = std::min(static_cast<float>(out.size()), 0.005f * static_cast<float>(rate_));
    for (Slot& s : slots_) {
        if (!s.live || s.clip->coming) continue;
        const std::vector<float>& clip = s.clip->samples;
        if (clip.empty()) {
            // Expected, and came with nothing to play.
            s.live = false;
            continue;
        }
        const double length = static_cast<double>(clip.size());
        const float to = targetGain(s);
        // A voice started this frame begins at the level the frame gave it (a level's music is
        // turned down in the frame it starts), never with a ramp from its first setting.
        const float from = s.fresh ? to : s.heard;
        s.fresh = false;
        const double step = s.voice.pitch;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (s.position >= length) {
                if (!s.voice.loop) {
                    s.live = false;
                    break;
                }
                s.position -= length;
            }
            const auto at = static_cast<std::size_t>(s.position);
            const float frac = static_cast<float>(s.position - static_cast<double>(at));
            // A loop's last sample leads into its first; a one-shot's into silence.
            const float next =
                at + 1 < clip.size() ? clip[at + 1] : (s.voice.loop ? clip[0] : 0.0f);
            const float sample = clip[at] + (next - clip[at]) * frac;
            const float gain =
                from + (to - from) * std::min(1.0f, (static_cast<float>(i) + 1.0f) / ramp);
            out[i] += sample * gain;
            s.position += step;
        }
        s.heard = to;
    }
    // The limiter: a peak above the ceiling turns the whole sum down at once, and the gain
    // comes back over kRelease, so loud moments stay loud without a clipped sample.
    const float release = 1.0f - std::exp(-1.0f / (kRelease * static_cast<float>(rate_)));
    for (float& x : out) {
        const float level = std::abs(x) * limiterGain_;
        if (level > kCeiling) limiterGain_ = kCeiling / std::abs(x);
        x = std::clamp(x * limiterGain_, -1.0f, 1.0f);
        limiterGain_ += (1.0f - limiterGain_) * release;
    }
}

} // namespace engine
