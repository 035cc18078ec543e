// The simulation's own transcendental functions: close to the true values, the library's
// answers at the special points, and the very same bits on every build (the fingerprint below
// is checked by the desktop build and by the browser build under Node.js alike).
#include "engine/base/fmath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

std::uint32_t bits(float f) {
    std::uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Distance in units in the last place between two finite floats of the same sign or zero.
long ulps(float a, float b) {
    const auto ordered = [](float f) {
        const auto u = static_cast<std::int64_t>(bits(f));
        return u & 0x80000000 ? -(u & 0x7fffffff) : u;
    };
    return static_cast<long>(std::llabs(ordered(a) - ordered(b)));
}

float uniform(std::mt19937& rng, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// The truth, from the library in double precision rounded once to float.
TEST(FastMath, WithinAnUlpOfTheTrueValue) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) {
        const float a = uniform(rng, -1000.0f, 1000.0f);
        ASSERT_LE(ulps(engine::fm::sin(a), static_cast<float>(std::sin(double(a)))), 1) << a;
        ASSERT_LE(ulps(engine::fm::cos(a), static_cast<float>(std::cos(double(a)))), 1) << a;
        const float y = uniform(rng, -50.0f, 50.0f), x = uniform(rng, -50.0f, 50.0f);
        ASSERT_LE(
            ulps(engine::fm::atan2(y, x), static_cast<float>(std::atan2(double(y), double(x)))), 1)
            << y << ' ' << x;
        const float u = uniform(rng, -1.0f, 1.0f);
        ASSERT_LE(ulps(engine::fm::asin(u), static_cast<float>(std::asin(double(u)))), 1) << u;
        ASSERT_LE(ulps(engine::fm::acos(u), static_cast<float>(std::acos(double(u)))), 1) << u;
        const float e = uniform(rng, -80.0f, 80.0f);
        ASSERT_LE(ulps(engine::fm::exp(e), static_cast<float>(std::exp(double(e)))), 1) << e;
    }
    // Small angles, where a relative error shows most.
    for (float a = 1e-30f; a < 1.0f; a *= 1.37f) {
        ASSERT_LE(ulps(engine::fm::sin(a), static_cast<float>(std::sin(double(a)))), 1) << a;
        ASSERT_LE(ulps(engine::fm::atan2(a, 1.0f), static_cast<float>(std::atan2(double(a), 1.0))),
                  1)
            << a;
        ASSERT_LE(ulps(engine::fm::exp(-a), static_cast<float>(std::exp(-double(a)))), 1) << a;
    }
}

TEST(FastMath, SpecialPointsAsTheLibraryHasThem) {
    const float inf = std::numeric_limits<float>::infinity();
    const float zeros[] = {0.0f, -0.0f};
    for (const float y : zeros)
        for (const float x : {0.0f, -0.0f, 3.0f, -3.0f, inf, -inf})
            EXPECT_EQ(bits(engine::fm::atan2(y, x)), bits(std::atan2(y, x))) << y << ' ' << x;
    for (const float y : {2.0f, -2.0f, inf, -inf})
        for (const float x : {0.0f, -0.0f, inf, -inf})
            EXPECT_EQ(bits(engine::fm::atan2(y, x)), bits(std::atan2(y, x))) << y << ' ' << x;
    EXPECT_EQ(bits(engine::fm::sin(-0.0f)), bits(-0.0f));
    EXPECT_EQ(engine::fm::cos(0.0f), 1.0f);
    EXPECT_EQ(engine::fm::exp(0.0f), 1.0f);
    EXPECT_EQ(engine::fm::exp(-inf), 0.0f);
    EXPECT_EQ(engine::fm::exp(inf), inf);
    EXPECT_EQ(engine::fm::exp(100.0f), inf);
    EXPECT_EQ(engine::fm::acos(1.0f), 0.0f);
    EXPECT_EQ(engine::fm::acos(-1.0f), std::numbers::pi_v<float>);
    EXPECT_EQ(engine::fm::asin(1.0f), std::numbers::pi_v<float> / 2);
    for (const float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(engine::fm::sin(bad)));
        EXPECT_TRUE(std::isnan(engine::fm::cos(bad)));
    }
    EXPECT_TRUE(std::isnan(engine::fm::asin(1.5f)));
    EXPECT_TRUE(std::isnan(engine::fm::acos(-1.0001f)));
    EXPECT_TRUE(std::isnan(engine::fm::atan2(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
}

// Every build must give these bits: a change here means two builds (or this build and last
// week's) would play different games.
TEST(FastMath, TheSameBitsOnEveryBuild) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](float f) {
        h ^= bits(f);
        h *= 0x100000001b3ull;
    };
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        const float a = uniform(rng, -400.0f, 400.0f), b = uniform(rng, -400.0f, 400.0f);
        const float u = uniform(rng, -1.0f, 1.0f);
        mix(engine::fm::sin(a));
        mix(engine::fm::cos(a));
        mix(engine::fm::atan2(a, b));
        mix(engine::fm::asin(u));
        mix(engine::fm::acos(u));
        mix(engine::fm::exp(a / 5.0f));
    }
    EXPECT_EQ(h, 0xdf16efedc42993f7ull) << std::hex << h;
}

// The angles a body turns by in one step are small; they must come out with the very bits the
// general path gave them before any shortcut, sampled by bit pattern so that tiny angles, the
// near-zero ones and those up to a quarter turn's half all count (raw draws: the standard
// distributions differ between the C++ libraries of the desktop and the browser builds).
TEST(FastMath, SmallAnglesKeepTheirBits) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](float f) {
        h ^= bits(f);
        h *= 0x100000001b3ull;
    };
    const auto fromBits = [](std::uint32_t u) {
        float f = 0.0f;
        std::memcpy(&f, &u, sizeof f);
        return f;
    };
    std::mt19937 rng(23);
    const std::uint32_t top = bits(0.8f);
    int sampled = 0;
    while (sampled < 400000) {
        const std::uint32_t u = rng();
        if ((u & 0x7fffffffu) > top) continue;
        const float a = fromBits(u);
        mix(engine::fm::sin(a));
        mix(engine::fm::cos(a));
        ++sampled;
    }
    // Around the edge of the shortcut, and the signed zeros.
    for (const float edge : {0.77f, 0.78f, 0.785f, 0.7853981f, 0.79f, 1e-37f})
        for (std::uint32_t step = 0; step <= 128; ++step) {
            const float a = fromBits(bits(edge) - 64 + step);
            for (const float s : {a, -a, fromBits(step), -fromBits(step)}) {
                mix(engine::fm::sin(s));
                mix(engine::fm::cos(s));
            }
        }
    EXPECT_EQ(h, 0x2137cf451d11c83dull) << std::hex << h;
}

} // namespace
