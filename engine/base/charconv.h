#pragma once
// Floating-point numbers to and from text, the way std::to_chars and std::from_chars do it
// (shortest text that reads back as the same value; the "C" locale; no leading '+' or spaces).
//
// Every build calls these rather than the std ones: the standard library the browser build uses
// (libc++ 13) has std::to_chars and std::from_chars for integers only. Where the library has the
// float ones they are used, so saves and traces read exactly as before; elsewhere the portable
// versions below produce the same text, which the tests check against the library's, value for
// value.

#include <charconv>

namespace engine {

enum class FloatFormat { Shortest, Fixed, Scientific };

std::to_chars_result floatToChars(char* first, char* last, float value,
                                  FloatFormat format = FloatFormat::Shortest);
std::to_chars_result floatToChars(char* first, char* last, double value,
                                  FloatFormat format = FloatFormat::Shortest);
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result floatFromChars(const char* first, const char* last, double& value);

/// The same, built only on the C library's printf and strtod (both correctly rounded); what a
/// build whose standard library lacks the float conversions uses.
namespace portable {
std::to_chars_result floatToChars(char* first, char* last, float value, FloatFormat format);
std::to_chars_result floatToChars(char* first, char* last, double value, FloatFormat format);
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result floatFromChars(const char* first, const char* last, double& value);
} // namespace portable

} // namespace engine
