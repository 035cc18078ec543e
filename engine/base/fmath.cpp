#include "engine/base/fmath.h"

#include <cmath>
#include <limits>

namespace engine::fm {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 in three parts, the first two short enough that k times them is exact for the k of any
// angle the game turns by (|k| < 2^20), so the reduced angle keeps its digits.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

// Taylor series on |r| <= pi/4: their first left-out terms are below 1e-17 of the result.
double sinKernel(double r) {
    const double z = r * r;
    const double p =
        -1.0 / 6.0 +
        z * (1.0 / 120.0 +
             z * (-1.0 / 5040.0 +
                  z * (1.0 / 362880.0 +
                       z * (-1.0 / 39916800.0 +
                            z * (1.0 / 6227020800.0 +
                                 z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))));
    return r + r * z * p;
}

double cosKernel(double r) {
    const double z = r * r;
    const double p =
        1.0 / 24.0 + z * (-1.0 / 720.0 +
                          z * (1.0 / 40320.0 +
                               z * (-1.0 / 3628800.0 +
                                    z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0 +
                                                                  z * (1.0 / 20922789888000.0))))));
    return 1.0 - 0.5 * z + z * z * p;
}

// x as k quarter turns and what is left, r in [-pi/4, pi/4]; k modulo 4.
int reduce(double x, double& r) {
    const double k = std::floor(x * kTwoOverPi + 0.5);
    r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    const double quarter = k - 4.0 * std::floor(k * 0.25);
    return static_cast<int>(quarter);
}

// atan on [0, 1]: three halvings of the angle (t / (1 + sqrt(1 + t^2)) is the tangent of half
// of it) bring t below 0.1, where the series converges in a few terms.
double atanUnit(double t) {
    for (int i = 0; i < 3; ++i)
        t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double z = t * t;
    // t - t^3/3 + t^5/5 - ... - t^19/19.
    const double series =
        t * (1.0 + z * (-1.0 / 3.0 +
                        z * (1.0 / 5.0 +
                             z * (-1.0 / 7.0 +
                                  z * (1.0 / 9.0 +
                                       z * (-1.0 / 11.0 +
                                            z * (1.0 / 13.0 +
                                                 z * (-1.0 / 15.0 +
                                                      z * (1.0 / 17.0 + z * (-1.0 / 19.0))))))))));
    return 8.0 * series;
}

double atan2d(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a = 0.0;
    if (ay == 0.0) {
        // atan2(+-0, x): +-0 towards +x (and +0), +-pi towards -x (and -0).
        return (x > 0.0 || (x == 0.0 && !std::signbit(x))) ? y : std::copysign(kPi, y);
    }
    if (ax == 0.0) return std::copysign(kHalfPi, y);
    if (std::isinf(ax) && std::isinf(ay)) {
        a = x > 0.0 ? kHalfPi * 0.5 : kPi - kHalfPi * 0.5;
    } else if (std::isinf(ax)) {
        a = x > 0.0 ? 0.0 : kPi;
    } else if (std::isinf(ay)) {
        a = kHalfPi;
    } else {
        a = ay <= ax ? atanUnit(ay / ax) : kHalfPi - atanUnit(ax / ay);
        if (x < 0.0) a = kPi - a;
    }
    return std::copysign(a, y);
}

} // namespace

// Below an eighth of a turn (a body's turn in one step, nearly always) the reduction leaves
// the angle as it is, in the first quarter: the kernel alone gives the very same bits, for a
// third of the work. 0.78 stays clear of where the quarter's rounding could tip.
constexpr float kNoReduction = 0.78f;

float sin(float x) {
    if (std::fabs(x) < kNoReduction) return x == 0.0f ? x : static_cast<float>(sinKernel(x));
    if (!std::isfinite(x)) return x - x;

    double r = 0.0;
    switch (reduce(x, r)) {
    case 0:
        return static_cast<float>(sinKernel(r));
    case 1:
        return static_cast<float>(cosKernel(r));
    case 2:
        return static_cast<float>(-sinKernel(r));
    default:
        return static_cast<float>(-cosKernel(r));
    }
}

float cos(float x) {
    if (std::fabs(x) < kNoReduction) return static_cast<float>(cosKernel(x));
    if (!std::isfinite(x)) return x - x;
    double r = 0.0;
    switch (reduce(x, r)) {
    case 0:
        return static_cast<float>(cosKernel(r));
    case 1:
        return static_cast<float>(-sinKernel(r));
    case 2:
        return static_cast<float>(-cosKernel(r));
    default:
        return static_cast<float>(sinKernel(r));
    }
}

float atan2(float y, float x) {
    return static_cast<float>(atan2d(y, x));
}

float asin(float x) {
    const double d = x;
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(atan2d(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

float acos(float x) {
    const double d = x;
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(atan2d(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float exp(float x) {
    if (std::isnan(x)) return x;
    if (x > 89.0f) return std::numeric_limits<float>::infinity();
    if (x < -104.0f) return 0.0f;
    const double d = x;
    const double k = std::floor(d * kInvLn2 + 0.5);
    const double r = (d - k * kLn2Hi) - k * kLn2Lo;
    // e^r for |r| <= ln 2 / 2: the series to r^13.
    double p = 1.0 / 6227020800.0;
    const double factorials[] = {479001600.0, 39916800.0, 3628800.0, 362880.0, 40320.0,
                                 5040.0,      720.0,      120.0,     24.0,     6.0,
                                 2.0,         1.0,        1.0};
    for (const double f : factorials)
        p = 1.0 / f + r * p;
    return static_cast<float>(std::ldexp(p, static_cast<int>(k)));
}

} // namespace engine::fm
