#pragma once
// The one seeded random generator of a run: every random choice (the bot's, the game's) comes
// from here, so the same seed gives the same run.

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint64_t next();
    /// Uniform in [0, 1).
    float value();
    /// Uniform in [min, max).
    float range(float min, float max) { return min + (max - min) * value(); }
    /// Uniform integer in [min, max) (max > min), like the platform's integer range.
    int range(int min, int max);

private:
    std::uint64_t s_[4];
};

} // namespace engine
