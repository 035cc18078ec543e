#pragma once
// Readable names for the cases of parameterised tests: GoogleTest accepts only letters, digits
// and '_', so the case's own words are folded into that ("text past the limit" ->
// "text_past_the_limit", "-0.5" -> "minus0_5").

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

inline std::string paramName(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c))
            out += static_cast<char>(c);
        else if (ch == '-' && (out.empty() || out.back() == '_'))
            out += "minus";
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    if (out.size() > 60) out.resize(60);
    return out.empty() ? std::string("empty") : out;
}

template <class T>
std::string paramName(const T& value) {
    std::ostringstream text;
    text << value;
    return paramName(std::string_view(text.str()));
}

} // namespace test_support
