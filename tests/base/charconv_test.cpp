// The portable float conversions must write and read exactly what the standard library does, so
// a save or trace made by the browser build reads the same as the desktop's.
#include "engine/base/charconv.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::FloatFormat;

// Returns the text between the buffer's start and the returned end, since no terminator is relied
// on. 512 bytes hold even the longest fixed double: 5e-324 takes "0.", 323 zeros and a digit, 326
// characters. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value.
template <class T>
std::string portableText(T value, FloatFormat format) {
    char buffer[512];
    const auto [end, ec] =
        engine::portable::floatToChars(buffer, buffer + sizeof buffer, value, format);
    EXPECT_EQ(ec, std::errc());
    return std::string(buffer, end);
}

#if defined(__cpp_lib_to_chars)

// The reference text. Shortest goes to the overload without a format, which chooses between plain
// and scientific notation by length; passing a format would fix the notation and compare something
// else.
template <class T>
std::string libraryText(T value, FloatFormat format) {
    char buffer[512];
    std::to_chars_result r{};
    switch (format) {
    case FloatFormat::Shortest:
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
        break;
    case FloatFormat::Fixed:
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        break;
    case FloatFormat::Scientific:
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        break;
    }
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buffer, r.ptr);
}

constexpr FloatFormat kFormats[] = {FloatFormat::Shortest, FloatFormat::Fixed,
                                    FloatFormat::Scientific};

// Values where digit generation or the choice of notation is delicate: both signs of zero,
// infinity and NaN, the limits of the type, and neighbours of powers of ten. Some entries merge in
// float: 16777217 rounds to 16777216 there but stays distinct in double. The powers of two start
// at the smallest subnormal: for float the exponent is -125 - 24 = -149, for double -1021 - 53 =
// -1074.
template <class T>
std::vector<T> awkwardValues() {
    using L = std::numeric_limits<T>;
    std::vector<T> v = {T(0),
                        -T(0),
                        T(1),
                        T(-1),
                        T(0.1),
                        T(0.2),
                        T(0.3),
                        T(1) / 3,
                        T(2) / 3,
                        T(100),
                        T(1e7),
                        T(1e15),
                        T(1e16),
                        T(1e20),
                        T(1e22),
                        T(1e23),
                        T(123456789),
                        T(9.999999e8),
                        T(0.5),
                        T(0.25),
                        T(1e-4),
                        T(9.9999e-5),
                        T(1.5e-7),
                        T(16777216),
                        T(16777217),
                        T(33554436),
                        L::max(),
                        L::lowest(),
                        L::min(),
                        L::denorm_min(),
                        L::epsilon(),
                        L::infinity(),
                        -L::infinity(),
                        L::quiet_NaN(),
                        -L::quiet_NaN(),
                        T(3.14159265358979),
                        T(2.718281828459045),
                        T(0.007),
                        T(-12.5),
                        T(299792458)};
    // Powers of two, where the gap below a value is half the gap above it.
    for (int e = L::min_exponent - L::digits; e < L::max_exponent; e += 7)
        v.push_back(std::ldexp(T(1), e));
    return v;
}

// Gives 2n values: n raw bit patterns, then n between -1000 and 1000. Bits must be as wide as T,
// or bit_cast does not compile. The patterns include NaNs and infinities, which callers must
// expect. The fixed seed repeats the same patterns on every run, while the everyday half may
// differ between standard libraries, whose distributions are not specified to the bit.
template <class T, class Bits>
std::vector<T> randomValues(std::size_t n) {
    std::mt19937_64 rng(42);
    std::vector<T> v;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(std::bit_cast<T>(static_cast<Bits>(rng())));
    // Everyday magnitudes too, which random bit patterns rarely hit.
    std::uniform_real_distribution<double> everyday(-1000.0, 1000.0);
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(static_cast<T>(everyday(rng)));
    return v;
}

// Comparing texts lets NaN take part, which a comparison of values would not. A failure prints the
// bits, because the decimal text is the very thing in doubt.
TEST(FloatText, PortableWritesWhatTheLibraryWritesForFloats) {
    std::vector<float> values = awkwardValues<float>();
    const std::vector<float> random = randomValues<float, std::uint32_t>(20000);
    values.insert(values.end(), random.begin(), random.end());
    for (const FloatFormat format : kFormats)
        for (const float v : values)
            ASSERT_EQ(portableText(v, format), libraryText(v, format))
                << "float bits " << std::bit_cast<std::uint32_t>(v) << " format " << int(format);
}

// Doubles reach exponents and digit counts that floats cannot, so agreement on floats does not
// cover them.
TEST(FloatText, PortableWritesWhatTheLibraryWritesForDoubles) {
    std::vector<double> values = awkwardValues<double>();
    const std::vector<double> random = randomValues<double, std::uint64_t>(6000);
    values.insert(values.end(), random.begin(), random.end());
    for (const FloatFormat format : kFormats)
        for (const double v : values)
            ASSERT_EQ(portableText(v, format), libraryText(v, format))
                << "double bits " << std::bit_cast<std::uint64_t>(v) << " format " << int(format);
}

// Compares the error code, the number of characters consumed and the value. For "12abc" both
// readers must stop after 2 characters with the value 12.
template <class T>
void expectSameReading(const std::string& text) {
    // Both start at 7 because std::from_chars leaves its output alone on failure: after "abc" or
    // an overflow, the portable reader must have left the 7 in place too.
    T mine = T(7), theirs = T(7);
    const char* first = text.data();
    const char* last = first + text.size();
    const auto a = engine::portable::floatFromChars(first, last, mine);
    const auto b = std::from_chars(first, last, theirs);
    EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
    EXPECT_EQ(a.ptr - first, b.ptr - first) << '"' << text << '"';
    // NaN differs from itself, so it is recognised by isnan. Signs are compared apart in both
    // branches, since -0 and 0 compare equal.
    if (std::isnan(theirs)) {
        EXPECT_TRUE(std::isnan(mine)) << '"' << text << '"';
        EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << '"' << text << '"';
    } else {
        EXPECT_EQ(mine, theirs) << '"' << text << '"';
        EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << '"' << text << '"';
    }
}

TEST(FloatText, PortableReadsWhatTheLibraryReads) {
    // Many entries test where reading stops. "1e" and "1e+" have no exponent digits, so just the
    // "1" is taken; "infin" yields infinity from its first three letters; "0x10" is a zero
    // followed by an "x"; a leading plus or space is an error. Others sit on rounding limits: the
    // 39-digit whole number lies halfway between the largest float and 2^128.
    const char* const texts[] = {
        "0",
        "-0",
        "1",
        "-1",
        "0.1",
        ".5",
        "5.",
        ".",
        "-",
        "",
        "+1",
        " 1",
        "1e5",
        "1E5",
        "1e+5",
        "1e-5",
        "1e",
        "1e+",
        "1e-x",
        "2.5e3x",
        "12abc",
        "abc",
        "inf",
        "-inf",
        "INF",
        "infinity",
        "Infinity",
        "infin",
        "nan",
        "-nan",
        "NaN",
        "nan(123)",
        "nan(abc",
        "nan()",
        "0x10",
        "1e50",
        "-1e50",
        "1e-50",
        "1e-40",
        "1e400",
        "1e-400",
        "1e-310",
        "3.4028235e38",
        "3.4028236e38",
        "340282356779733661637539395458142568448",
        "0.30000000000000004",
        "007",
        "1.0.0",
        "123456789012345678901234567890",
        "4.9406564584124654e-324",
        "2.4703282292062327e-324",
        "1.17549435e-38",
        "1e-45",
        "7e-46",
        "6e-46",
        // Where a short number's exact reading ends: whole numbers of 2^24 and 2^53 and one past
        // them, the largest powers of ten a float and a double hold exactly and the next ones,
        // zeros that are no digits, an exponent that cancels the point.
        "16777216",
        "16777217",
        "-16777217e-3",
        "9007199254740992",
        "9007199254740993",
        "9007199254740993e-22",
        "1e10",
        "1e11",
        "3e-10",
        "3e-11",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "0.000123",
        "-0.0",
        "0e999",
        "0.1e1",
        "1234.5e-2",
        "1000000000000000000000",
        "9999999999999999999",
        "18446744073709551617",
    };
    // The same text can be ordinary in one type and out of range in the other: 1e50 overflows a
    // float but not a double.
    for (const char* t : texts) {
        expectSameReading<float>(t);
        expectSameReading<double>(t);
    }
}

// Numbers as scenes and saves write them, of every length up to past what a double holds, read
// as the library reads them: the short ones take the exact shortcut, the rest the C library.
TEST(FloatText, PortableReadsDecimalsOfEveryLengthAsTheLibrary) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int i = 0; i < 20000; ++i) {
        // Cycles through 1 to 21 digits, beyond the 17 that are enough to identify any double.
        const int digits = 1 + i % 21;
        // Ranges from 0 to digits inclusive. With 3 digits, 0 gives a form like ".123", 1 gives
        // "1.23", and 3 gives "123" with no point, because the loop ends before reaching it.
        const int pointAt = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        std::string text = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == pointAt) text += '.';
            text += static_cast<char>('0' + pick(random));
        }
        // A third of the numbers get an exponent from -30 to 30: 0 to 60 from the remainder, less
        // 30. With long digit strings the upper end passes the range of float, so overflow is
        // compared as well.
        if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
        expectSameReading<float>(text);
        expectSameReading<double>(text);
    }
}

// The shortest text must still carry enough digits to single out its float, so the value has to
// return exactly, without a tolerance. NaNs are skipped because they would fail the equality even
// when read correctly; infinities stay in.
TEST(FloatText, PortableReadsBackWhatItWrites) {
    for (const float v : randomValues<float, std::uint32_t>(5000)) {
        if (std::isnan(v)) continue;
        const std::string text = portableText(v, FloatFormat::Shortest);
        float back = 0;
        const auto r =
            engine::portable::floatFromChars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(r.ec, std::errc()) << text;
        ASSERT_EQ(back, v) << text;
    }
}

#endif

// "123.456" needs 7 characters and the buffer has 4. Both the engine's entry point and the
// portable version must report the lack of room rather than pass off a cut-off number as success.
// No library conversion is called directly, so this runs on every build.
TEST(FloatText, TooSmallABufferIsRefused) {
    char buffer[4];
    const auto r = engine::floatToChars(buffer, buffer + sizeof buffer, 123.456f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    const auto p = engine::portable::floatToChars(buffer, buffer + sizeof buffer, 123.456f,
                                                  FloatFormat::Shortest);
    EXPECT_EQ(p.ec, std::errc::value_too_large);
}

// Under a library without the float conversions this is all that checks them: fixed texts.
TEST(FloatText, EverydayValuesReadAsPeopleWriteThem) {
    struct Case {
        float value;
        FloatFormat format;
        const char* text;
    };
    // Each text follows from a rule. 123456789 is not a float: values there are 8 apart, and the
    // nearest is 123456792. Shortest writes 100 rather than "1e+02" but "1e+20" rather than 21
    // digits, and exponents have at least two digits, hence "e-07".
    const Case cases[] = {
        {0.1f, FloatFormat::Shortest, "0.1"},
        {-2.5f, FloatFormat::Shortest, "-2.5"},
        {1e20f, FloatFormat::Shortest, "1e+20"},
        {100.0f, FloatFormat::Shortest, "100"},
        {1e-4f, FloatFormat::Fixed, "0.0001"},
        {1e20f, FloatFormat::Scientific, "1e+20"},
        {123456789.0f, FloatFormat::Fixed, "123456792"},
        {0.0f, FloatFormat::Scientific, "0e+00"},
        {1.5e-7f, FloatFormat::Shortest, "1.5e-07"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The engine's entry point and the portable version are held to the same text, so the
        // result does not depend on which conversion a build uses.
        const auto r = engine::floatToChars(buffer, buffer + sizeof buffer, c.value, c.format);
        EXPECT_EQ(std::string(buffer, r.ptr), c.text);
        EXPECT_EQ(portableText(c.value, c.format), c.text);
        float back = 0;
        // The reader takes an end pointer, so strlen leaves the terminator outside the range. Each
        // text in the table identifies its float, which is why exact equality holds.
        const auto in = engine::floatFromChars(c.text, c.text + std::strlen(c.text), back);
        EXPECT_EQ(in.ec, std::errc());
        EXPECT_EQ(back, c.value) << c.text;
    }
}

} // namespace
