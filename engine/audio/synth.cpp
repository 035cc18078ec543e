#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace engine {

namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

/// A small deterministic noise source: the same sounds every run.
class Noise {
public:
    float next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state_ >> 40) & 0xffffff) / 8388608.0f - 1.0f;
    }

private:
    std::uint64_t state_ = 0x5eed5eedull;
};

std::vector<float> blank(float seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kSynthRate), 0.0f);
}

float envelope(float t, float attack, float decay) {
    return (attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f) * std::exp(-t / decay);
}

std::vector<float> click() {
    auto s = blank(0.04f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        s[i] = 0.6f * std::sin(kTau * 1800.0f * t) * envelope(t, 0.001f, 0.008f);
    }
    return s;
}

/// Noise through a one-pole low-pass filter (`smooth` near 1 is darker), under an envelope.
std::vector<float> rumble(float seconds, float smooth, float decay, float thumpHz, float thump) {
    auto s = blank(seconds);
    Noise n;
    float low = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        low = low * smooth + n.next() * (1.0f - smooth);
        // The thump drops in pitch as it fades, like a blast's boom.
        const float boom = std::sin(kTau * thumpHz * t * (1.0f - 0.3f * t / seconds));
        // Driven into a soft clip: a blast is dense and loud for its peak, not one spike.
        s[i] = std::tanh(2.5f * (low * 3.0f + boom * thump) * envelope(t, 0.003f, decay));
    }
    return s;
}

std::vector<float> horn() {
    auto s = blank(0.7f);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        // Two slightly sour square-ish tones, as a car horn.
        const float a = std::tanh(4.0f * std::sin(kTau * 392.0f * t));
        const float b = std::tanh(4.0f * std::sin(kTau * 494.0f * t));
        const float gate = std::min(1.0f, t / 0.01f) * std::min(1.0f, (0.7f - t) / 0.05f);
        s[i] = 0.25f * (a + b) * gate;
    }
    return s;
}

std::vector<float> honk() {
    // Two nasal honks: a buzzy sawtooth bending down in pitch.
    auto s = blank(0.65f);
    float phase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        const float local = t < 0.3f ? t : t - 0.33f;
        if (local < 0.0f || local > 0.3f) continue;
        const float hz = 420.0f - 120.0f * local / 0.3f + 15.0f * std::sin(kTau * 30.0f * t);
        phase += hz / kSynthRate;
        phase -= std::floor(phase);
        const float saw = 2.0f * phase - 1.0f;
        const float gate = std::min(1.0f, local / 0.015f) * std::min(1.0f, (0.3f - local) / 0.04f);
        s[i] = 0.45f * std::tanh(2.5f * saw) * gate;
    }
    return s;
}

std::vector<float> howl() {
    auto s = blank(1.4f);
    float phase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        const float rise = std::sin(std::numbers::pi_v<float> * t / 1.4f);
        const float hz = 300.0f + 320.0f * rise + 12.0f * std::sin(kTau * 6.0f * t);
        phase += hz / kSynthRate;
        s[i] = 0.4f * (std::sin(kTau * phase) + 0.3f * std::sin(2.0f * kTau * phase)) * rise;
    }
    return s;
}

std::vector<float> spray() {
    // Hiss: noise with its lows taken out, steady so it loops.
    auto s = blank(1.0f);
    Noise n;
    float prev = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float x = n.next();
        s[i] = 0.35f * (x - prev);
        prev = x;
    }
    return s;
}

std::vector<float> music() {
    // Eight bars at 120 beats a minute, bass, chords and drums; the loop is a whole number of
    // beats with every note ended inside it, so it repeats without a click.
    constexpr float kBeat = 0.5f;
    constexpr int kBeats = 32;
    auto s = blank(kBeat * kBeats);
    const float roots[4] = {110.0f, 87.31f, 130.81f, 98.0f}; // A, F, C, G
    Noise n;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        const int beat = static_cast<int>(t / kBeat);
        const float inBeat = t - beat * kBeat;
        const float root = roots[(beat / 8) % 4];
        float v = 0.0f;
        // Bass on every beat, an octave jump on the off-beats.
        const float bassHz = root * ((beat % 2) ? 2.0f : 1.0f) * 0.5f;
        v += 0.30f * std::sin(kTau * bassHz * inBeat) * envelope(inBeat, 0.005f, 0.18f);
        // Arpeggio in eighths: root, third, fifth, octave.
        const int eighth = static_cast<int>(t / (kBeat * 0.5f));
        const float inEighth = t - eighth * kBeat * 0.5f;
        const float steps[4] = {1.0f, 1.2599f, 1.4983f, 2.0f};
        const float arpHz = root * 2.0f * steps[eighth % 4];
        v += 0.12f * std::tanh(2.0f * std::sin(kTau * arpHz * inEighth)) *
             envelope(inEighth, 0.003f, 0.09f);
        // Kick on beats 1 and 3, a hi-hat on every off-beat eighth.
        if (beat % 2 == 0)
            v += 0.5f * std::sin(kTau * (50.0f + 90.0f * std::exp(-inBeat / 0.03f)) * inBeat) *
                 envelope(inBeat, 0.001f, 0.12f);
        const float hat = n.next();
        if (eighth % 2 == 1) v += 0.06f * hat * envelope(inEighth, 0.0005f, 0.025f);
        // A gentle saturation rounds off the kick's peaks, so the loop carries under the game's
        // effects at a quiet setting without a peak near full scale.
        s[i] = std::tanh(2.2f * v);
    }
    return s;
}

std::vector<float> thud() {
    // A wooden knock: a low body tone dropping in pitch under a short burst of dark noise.
    auto s = blank(0.35f);
    Noise n;
    float low = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        low = low * 0.85f + n.next() * 0.15f;
        const float body = std::sin(kTau * (95.0f + 60.0f * std::exp(-t / 0.03f)) * t);
        s[i] = body * envelope(t, 0.002f, 0.07f) + 2.5f * low * envelope(t, 0.001f, 0.02f);
    }
    return s;
}

std::vector<float> crunch() {
    // Sheet metal folding: gritty noise bursts over a few clanging partials that ring out.
    auto s = blank(0.6f);
    Noise n;
    float prev = 0.0f;
    const float partials[4] = {310.0f, 743.0f, 1187.0f, 1961.0f};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        const float x = n.next();
        const float grit = (x - 0.6f * prev) * (0.6f + 0.4f * std::sin(kTau * 37.0f * t));
        prev = x;
        float ring = 0.0f;
        for (int k = 0; k < 4; ++k)
            ring += std::sin(kTau * partials[k] * t) * std::exp(-t / (0.12f - 0.02f * k));
        s[i] = grit * envelope(t, 0.001f, 0.09f) + 0.35f * ring * std::min(1.0f, t / 0.002f);
    }
    return s;
}

/// A bell-like note: a few inharmonic partials, the high ones fading first.
float bell(float hz, float t) {
    if (t < 0.0f) return 0.0f;
    return (std::sin(kTau * hz * t) +
            0.4f * std::sin(kTau * hz * 2.01f * t) * std::exp(-t / 0.15f) +
            0.2f * std::sin(kTau * hz * 3.02f * t) * std::exp(-t / 0.08f)) *
           envelope(t, 0.004f, 0.35f);
}

std::vector<float> jingle() {
    // Level complete: a rising major arpeggio that lands on a held chord.
    auto s = blank(1.6f);
    const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f}; // C E G C
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        float v = 0.0f;
        for (int k = 0; k < 4; ++k)
            v += bell(notes[k], t - 0.12f * static_cast<float>(k));
        // The chord under the last note.
        v += 0.5f * (bell(523.25f, t - 0.48f) + bell(659.25f, t - 0.48f));
        s[i] = v;
    }
    return s;
}

std::vector<float> sting() {
    // Level failed: two falling "wah" notes, the second sagging further and fading.
    auto s = blank(1.4f);
    float phase = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kSynthRate;
        const bool second = t >= 0.45f;
        const float local = second ? t - 0.45f : t;
        const float hz = second ? 293.66f * (1.0f - 0.12f * std::min(1.0f, local / 0.8f)) : 349.23f;
        phase += hz / kSynthRate;
        phase -= std::floor(phase);
        const float tone =
            std::tanh(1.8f * std::sin(kTau * phase)) + 0.3f * std::sin(2.0f * kTau * phase + 0.5f);
        const float length = second ? 0.9f : 0.4f;
        const float gate =
            std::min(1.0f, local / 0.02f) * std::clamp((length - local) / 0.15f, 0.0f, 1.0f);
        // The "wah": the brightness opens and closes with each note.
        const float wah =
            0.55f + 0.45f * std::sin(std::numbers::pi_v<float> * std::min(1.0f, local / length));
        s[i] = tone * gate * wah;
    }
    return s;
}

struct Recipe {
    const char* name;
    std::function<std::vector<float>()> make;
    /// The loudest sample the sound is scaled to, in dBFS: the game's mix is set here, sound
    /// by sound (effects peak between -6 and -3 dBFS, the steady loops well under them).
    float peakDb;
};

const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> r = {
        {"click", click, -8.0f},
        {"crash", [] { return rumble(0.7f, 0.80f, 0.16f, 70.0f, 0.5f); }, -4.0f},
        {"explosion", [] { return rumble(1.6f, 0.93f, 0.45f, 45.0f, 0.8f); }, -3.0f},
        {"horn", horn, -6.0f},
        {"honk", honk, -7.0f},
        {"howl", howl, -7.0f},
        {"spray", spray, -12.0f},
        {"music", music, -2.0f},
        {"thud", thud, -5.0f},
        {"crunch", crunch, -4.0f},
        {"jingle", jingle, -5.0f},
        {"sting", sting, -8.0f},
    };
    return r;
}

} // namespace

const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Recipe& r : recipes())
            n.emplace_back(r.name);
        return n;
    }();
    return names;
}

bool isSoundName(std::string_view name) {
    const auto& n = soundNames();
    return std::find(n.begin(), n.end(), name) != n.end();
}

std::vector<std::int16_t> synthesise(std::string_view name) {
    for (const Recipe& r : recipes()) {
        if (name != r.name) continue;
        const std::vector<float> f = r.make();
        float loudest = 0.0f;
        for (float v : f)
            loudest = std::max(loudest, std::abs(v));
        const float scale = loudest > 0.0f ? std::pow(10.0f, r.peakDb / 20.0f) / loudest : 0.0f;
        std::vector<std::int16_t> out(f.size());
        for (std::size_t i = 0; i < f.size(); ++i)
            out[i] = static_cast<std::int16_t>(
                std::lround(std::clamp(f[i] * scale, -1.0f, 1.0f) * 32767.0f));
        return out;
    }
    return {};
}

std::vector<std::uint8_t> wavFile(const std::vector<std::int16_t>& samples, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> w;
    w.reserve(44 + std::size_t{dataBytes}); // the header's 44 bytes and the samples
    auto put = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        w.insert(w.end(), b, b + n);
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<std::uint8_t>(v));
        w.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put("RIFF", 4);
    u32(36 + dataBytes);
    put("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    put("data", 4);
    u32(dataBytes);
    for (std::int16_t s : samples)
        u16(static_cast<std::uint16_t>(s));
    return w;
}

} // namespace engine
