#include "engine/base/charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace engine {

namespace portable {

namespace {

template <class T>
constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;

template <class T>
T parse(const char* text, char** end) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, end);
    else
        return std::strtod(text, end);
}

// A decimal of `count` significant digits whose first digit stands at 10^exp10.
struct Decimal {
    std::uint64_t digits = 0;
    int count = 0;
    int exp10 = 0;
};

std::uint64_t pow10(int n) {
    std::uint64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

std::string digitText(const Decimal& d) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llu", d.count,
                  static_cast<unsigned long long>(d.digits));
    return buffer;
}

std::string scientificText(const Decimal& d) {
    const std::string digits = digitText(d);
    std::string text(1, digits[0]);
    if (d.count > 1) {
        text += '.';
        text.append(digits, 1, std::string::npos);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exp10 < 0 ? '-' : '+', std::abs(d.exp10));
    return text + exponent;
}

template <class T>
bool readsBack(const Decimal& d, T value) {
    const std::string text = scientificText(d);
    return parse<T>(text.c_str(), nullptr) == value;
}

// The fewest significant digits that read back as `value` (finite, positive); of two such
// decimals the nearer. printf's correctly rounded digits are the nearest decimal of each length;
// only at a power of two, where the gap below is half the gap above, can the nearest miss while
// the next one up reads back.
template <class T>
Decimal shortest(T value) {
    Decimal best;
    for (int p = 1; p <= kMaxDigits<T>; ++p) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*e", p - 1, static_cast<double>(value));
        Decimal d;
        d.count = p;
        for (const char* c = buffer; *c && *c != 'e'; ++c)
            if (*c >= '0' && *c <= '9')
                d.digits = d.digits * 10 + static_cast<std::uint64_t>(*c - '0');
        d.exp10 = std::atoi(std::strchr(buffer, 'e') + 1);
        if (readsBack(d, value)) return d;
        Decimal up = d;
        if (++up.digits == pow10(p)) {
            up.digits = pow10(p - 1);
            ++up.exp10;
        }
        if (readsBack(up, value)) return up;
        best = d;
    }
    return best; // max_digits10 always reads back
}

std::string fixedText(const Decimal& d) {
    const std::string digits = digitText(d);
    if (d.exp10 < 0)
        return "0." + std::string(static_cast<std::size_t>(-d.exp10 - 1), '0') + digits;
    const auto whole = static_cast<std::size_t>(d.exp10 + 1);
    if (whole >= digits.size()) return digits + std::string(whole - digits.size(), '0');
    return digits.substr(0, whole) + "." + digits.substr(whole);
}

template <class T>
std::string text(T value, FloatFormat format) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    const T magnitude = std::fabs(value);
    if (magnitude == 0) return sign + (format == FloatFormat::Scientific ? "0e+00" : "0");
    const Decimal d = shortest(magnitude);
    const std::string scientific = scientificText(d);
    if (format == FloatFormat::Scientific) return sign + scientific;
    // Plain digits: a whole number is written out exactly (no integer near it is shorter, and
    // of equally long ones the exact value is nearest); a fraction needs its shortest digits.
    std::string fixed;
    if (std::trunc(magnitude) == magnitude) {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(magnitude));
        fixed = buffer;
    } else {
        fixed = fixedText(d);
    }
    if (format == FloatFormat::Fixed || fixed.size() <= scientific.size()) return sign + fixed;
    return sign + scientific;
}

template <class T>
std::to_chars_result toChars(char* first, char* last, T value, FloatFormat format) {
    const std::string t = text(value, format);
    if (static_cast<std::size_t>(last - first) < t.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, t.data(), t.size());
    return {first + t.size(), std::errc()};
}

bool startsWithWord(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Powers of ten a float or double holds exactly (10^22 = 2^22 * 5^22, and 5^22 < 2^53; for
// floats 5^10 < 2^24).
template <class T>
constexpr int kExactPow10 = std::is_same_v<T, float> ? 10 : 22;
template <class T>
constexpr std::uint64_t kExactDigits = std::is_same_v<T, float> ? (1u << 24) : (1ull << 53);

template <class T>
T exactPow10(int n) {
    T p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// A number as scenes write them ("0.25", "-12", "1.5e3") read without the C library: a whole
// number of few digits and a power of ten that T holds exactly give the correctly rounded value
// in one multiplication or division, the value strtod would give. The C library the browser build
// uses reads every number through its arbitrary-precision path, a scene's thousands of numbers
// at each load. Nullopt where the shortcut is not exact; then strtod decides.
template <class T>
std::optional<T> readExactly(const char* p, const char* end, bool negative) {
    std::uint64_t whole = 0;
    int scale = 0; // the value is whole * 10^scale
    int digits = 0;
    bool point = false;
    for (; p != end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        if (!digit(*p)) break;
        if (whole == 0 && *p == '0') {
            if (point) --scale;
            continue; // leading zeros are no digits
        }
        if (++digits > 19) return std::nullopt;
        whole = whole * 10 + static_cast<std::uint64_t>(*p - '0');
        if (point) --scale;
    }
    if (p != end) { // the exponent
        ++p;
        const bool down = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        int e = 0;
        for (; p != end; ++p) {
            if (e > 1000) return std::nullopt;
            e = e * 10 + (*p - '0');
        }
        scale += down ? -e : e;
    }
    if (whole > kExactDigits<T> || scale > kExactPow10<T> || scale < -kExactPow10<T>)
        return std::nullopt;
    T v = static_cast<T>(whole);
    if (scale > 0) v *= exactPow10<T>(scale);
    if (scale < 0) v /= exactPow10<T>(-scale);
    return negative ? -v : v;
}

template <class T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    if (negative) ++p;
    if (startsWithWord(p, last, "inf")) {
        p += 3;
        if (startsWithWord(p, last, "inity")) p += 5;
        value = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
        return {p, std::errc()};
    }
    if (startsWithWord(p, last, "nan")) {
        p += 3;
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last &&
                   (digit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'))
                ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        const T nan = std::numeric_limits<T>::quiet_NaN();
        value = negative ? -nan : nan;
        return {p, std::errc()};
    }
    int digits = 0;
    for (; p != last && digit(*p); ++p)
        ++digits;
    if (p != last && *p == '.')
        for (++p; p != last && digit(*p); ++p)
            ++digits;
    if (digits == 0) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && digit(*q)) {
            while (q != last && digit(*q))
                ++q;
            p = q;
        }
    }
    if (const std::optional<T> exact = readExactly<T>(negative ? first + 1 : first, p, negative)) {
        value = *exact;
        return {p, std::errc()};
    }
    const std::string number(first, p);
    errno = 0;
    const T parsed = parse<T>(number.c_str(), nullptr);
    // Too large, or too small to be anything but zero: out of range, and the value stays as it
    // was. A tiny number that still has a denormal value is read as that.
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0))
        return {p, std::errc::result_out_of_range};
    value = parsed;
    return {p, std::errc()};
}

} // namespace

std::to_chars_result floatToChars(char* first, char* last, float value, FloatFormat format) {
    return toChars(first, last, value, format);
}
std::to_chars_result floatToChars(char* first, char* last, double value, FloatFormat format) {
    return toChars(first, last, value, format);
}
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return fromChars(first, last, value);
}
std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return fromChars(first, last, value);
}

} // namespace portable

#if defined(__cpp_lib_to_chars)

namespace {

template <class T>
std::to_chars_result libraryToChars(char* first, char* last, T value, FloatFormat format) {
    switch (format) {
    case FloatFormat::Fixed:
        return std::to_chars(first, last, value, std::chars_format::fixed);
    case FloatFormat::Scientific:
        return std::to_chars(first, last, value, std::chars_format::scientific);
    case FloatFormat::Shortest:
        break;
    }
    return std::to_chars(first, last, value);
}

} // namespace

std::to_chars_result floatToChars(char* first, char* last, float value, FloatFormat format) {
    return libraryToChars(first, last, value, format);
}
std::to_chars_result floatToChars(char* first, char* last, double value, FloatFormat format) {
    return libraryToChars(first, last, value, format);
}
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

#else

std::to_chars_result floatToChars(char* first, char* last, float value, FloatFormat format) {
    return portable::floatToChars(first, last, value, format);
}
std::to_chars_result floatToChars(char* first, char* last, double value, FloatFormat format) {
    return portable::floatToChars(first, last, value, format);
}
std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return portable::floatFromChars(first, last, value);
}
std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return portable::floatFromChars(first, last, value);
}

#endif

} // namespace engine
