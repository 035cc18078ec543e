// Random Bullet inputs and bit-for-bit comparison, for the tests that hold our solver's work to
// the library's own bits.
#pragma once

#include <LinearMath/btVector3.h>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace bullet_bits {

/// Uniform in [lo, hi) from the engine's raw output alone (the standard distributions draw
/// differently in another standard library).
inline float uniform(std::mt19937& rng, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(rng() >> 8) * (1.0f / 16777216.0f);
}

inline btVector3 vec(std::mt19937& rng, float spread) {
    return btVector3(uniform(rng, -spread, spread), uniform(rng, -spread, spread),
                     uniform(rng, -spread, spread));
}

inline std::uint32_t bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

/// All four lanes, the padding one included: the four-lane rows must leave it as the library does.
inline void expectSame(const btVector3& a, const btVector3& b, const char* what, int row) {
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(bits(a.m_floats[i]), bits(b.m_floats[i])) << what << "[" << i << "], row " << row;
}

} // namespace bullet_bits
