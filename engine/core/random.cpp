/*
 * Expands one seed into four words of state with splitmix, then steps that state in next(), on
 * which the other draws are built.
 */
#include "engine/core/random.h"

namespace engine {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}
} // namespace

void Random::reseed(std::uint64_t seed) {
    // Each call advances seed by reference, so the four words differ and cannot all be zero, a
    // state next() would never leave.
    for (auto& s : s_)
        s = splitmix(seed);
}

// xoshiro256**: fast, and the same sequence on every platform.
std::uint64_t Random::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

float Random::value() {
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216.
    return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f);
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Subtracting in 64 bits keeps wide bounds from overflowing; for 3 and 7 the span is 4, giving
    // 3 to 6.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(next() % span));
}

} // namespace engine
