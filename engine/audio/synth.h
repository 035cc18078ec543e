#pragma once
// The game's sounds, made in code: each is a short mono recording computed from oscillators and
// noise, the same every run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline constexpr int kSynthRate = 44100;

/// The names of the sounds there are: "click", "crash", "explosion", "horn", "honk", "howl",
/// "spray", "music", "thud" (a ram on wood), "crunch" (a ram on metal), "jingle" (level
/// complete), "sting" (level failed).
const std::vector<std::string>& soundNames();
bool isSoundName(std::string_view name);

/// The named sound as 16-bit mono samples at kSynthRate; empty for an unknown name. The music
/// loops without a seam.
std::vector<std::int16_t> synthesise(std::string_view name);

/// A WAV file of 16-bit mono samples, as the mixer reads it.
std::vector<std::uint8_t> wavFile(const std::vector<std::int16_t>& samples, int rate);

} // namespace engine
