/*
 * Checks and converts the amounts a run may ask for, and reads and quotes outside text within a
 * length limit. parseLevelRange() and framesFor() end in the same bounds checks that callers can
 * use directly.
 */
#include "app/limits.h"

#include "engine/json/json_doc.h"

#include <charconv>
#include <cmath>

namespace pondrage {

bool levelRangeOk(int first, int last) {
    return first >= 1 && last >= first && last <= kLevelCount;
}

// The outputs can change even on failure: with seven levels, "3-9" stores 3 and 9 and then returns
// false.
bool parseLevelRange(std::string_view text, int& first, int& last, bool single) {
    auto number = [](std::string_view s, int& out) {
        // Digits only: no sign, so "1--5" and "-3" are not ranges.
        if (s.empty() || s.front() < '0' || s.front() > '9') return false;
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // Refuses a number too big for int, and leftovers: "1-2-3" splits at the first dash, and
        // "2-3" is not read to its end.
        return ec == std::errc() && p == s.data() + s.size();
    };
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) {
        if (!single || !number(text, first)) return false;
        last = first;
    } else if (!number(text.substr(0, dash), first) || !number(text.substr(dash + 1), last)) {
        return false;
    }
    return levelRangeOk(first, last);
}

std::string levelRangeWords() {
    return "from 1 to " + std::to_string(kLevelCount);
}

bool durationOk(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaxRunSeconds;
}

long framesFor(double seconds, float frameSeconds) {
    // Written as a negated comparison so that a NaN frame length is refused too.
    if (!durationOk(seconds) || !(frameSeconds > 0.0f)) return 0;
    // The slack absorbs rounding: a quotient of 60.0000000001 stays 60 frames, while 60.01 still
    // needs 61.
    const double frames = std::ceil(seconds / frameSeconds - 1e-9);
    return frames > 0.0 ? static_cast<long>(frames) : 0;
}

bool readLine(std::istream& in, std::string& line, std::size_t maxChars, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf* buf = in.rdbuf();
    if (!buf) return false;
    bool any = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            // A last line without a newline is still returned; the call after it gives false.
            return any;
        }
        any = true;
        if (c == '\n') return true;
        // Tested after the newline, so a line of exactly maxChars is accepted.
        if (line.size() == maxChars) {
            tooLong = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
}

std::string excerpt(std::string_view text, std::size_t maxChars) {
    // The cut comes before the escaping, so the printed text can be longer than maxChars.
    if (text.size() <= maxChars) return engine::content::printable(text, true);
    return engine::content::printable(text.substr(0, maxChars), true) + "...";
}

} // namespace pondrage
