/*
 * Turns an address query into the options of a run, laid over the caller's defaults. The query is
 * cut at each '&', then at the first '=', and only then are the two halves decoded, so an escaped
 * separator stays part of its text. The decoded key picks a branch that checks the value and
 * writes it into a local copy of the defaults. The first problem ends the parse with one line in
 * `error` and no options, so a half-applied query never reaches the caller.
 */
#include "app/web/query.h"

#include "app/limits.h"
#include "engine/base/charconv.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace pondrage {

namespace {

// Gives 0 to 15, or -1 for any other character, which `decode` relies on to refuse a bad escape.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX and '+' decoded; false for a '%' without two hex digits.
bool decode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: for "%4" i + 2 is 2 and so is the size, so it
            // is refused before text[i + 2] is read.
            if (i + 2 >= text.size() || hexDigit(text[i + 1]) < 0 || hexDigit(text[i + 2]) < 0)
                return false;
            // "%2B" gives 2 * 16 + 11 = 43, a literal '+', which a bare '+' cannot express because
            // it becomes a space.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return true;
}

// An empty value counts as on, so "bot" alone works like "bot=1". The match is case-sensitive, and
// `out` keeps its value when the word is refused.
bool parseFlag(const std::string& value, bool& out) {
    if (value.empty() || value == "1" || value == "true" || value == "yes") {
        out = true;
        return true;
    }
    if (value == "0" || value == "false" || value == "no") {
        out = false;
        return true;
    }
    return false;
}

// The first character must be a digit, so signs and leading spaces are refused. The whole text
// must be used: "12x" stops at 'x' and fails, as does a number too large for 64 bits.
bool parseWhole(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

} // namespace

std::optional<PlayOptions> optionsFromQuery(std::string_view query, const PlayOptions& defaults,
                                            std::string& error) {
    PlayOptions o = defaults;
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    const auto bad = [&](const std::string& key, const std::string& what) {
        error = "address: " + key + " takes " + what;
        return std::nullopt;
    };
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // Without a further '&' the rest becomes empty, which ends the loop after this pair.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        std::string key, value;
        // With no '=' `eq` is npos, so the whole pair is the key and the value stays empty.
        if (!decode(pair.substr(0, eq), key) ||
            (eq != std::string_view::npos && !decode(pair.substr(eq + 1), value))) {
            error = "address: \"" + excerpt(pair) + "\" has a broken %-escape";
            return std::nullopt;
        }
        if (key == "bot") {
            if (!parseFlag(value, o.bot)) return bad(key, "1 or 0");
        } else if (key == "quiet") {
            if (!parseFlag(value, o.quietUi)) return bad(key, "1 or 0");
        } else if (key == "offline") {
            if (!parseFlag(value, o.session.offline)) return bad(key, "1 or 0");
        } else if (key == "headless") {
            bool headless = false;
            if (!parseFlag(value, headless)) return bad(key, "1 or 0");
            // The key sets both fields as opposites, so "headless=0" also turns the window on
            // where the defaults had it off.
            o.session.headless = headless;
            o.session.window = !headless;
        } else if (key == "levels") {
            if (!parseLevelRange(value, o.firstLevel, o.lastLevel, true))
                return bad(key, "A-B with levels " + levelRangeWords() + ", not \"" +
                                    excerpt(value) + "\"");
        } else if (key == "level") {
            int level = 0;
            if (!parseLevelRange(value, level, level, true))
                return bad(key,
                           "a level " + levelRangeWords() + ", not \"" + excerpt(value) + "\"");
            o.level = level;
        } else if (key == "seed") {
            if (!parseWhole(value, o.session.seed))
                return bad(key, "a whole number from 0 to 18446744073709551615, not \"" +
                                    excerpt(value) + "\"");
        } else if (key == "soak") {
            // The number lands in `o` before its range is checked; a refusal drops the whole copy,
            // so it goes no further.
            if (!parseWhole(value, o.soakFrames) || o.soakFrames == 0 ||
                o.soakFrames > kMaxRunFrames)
                return bad(key, "a number of frames from 1 to " + std::to_string(kMaxRunFrames) +
                                    ", not \"" + excerpt(value) + "\"");
        } else if (key == "screenshot") {
            std::uint64_t frame = 0;
            if (!parseWhole(value, frame) || frame == 0 || frame > kMaxRunFrames)
                return bad(key, "a frame number from 1 to " + std::to_string(kMaxRunFrames) +
                                    ", not \"" + excerpt(value) + "\"");
            o.session.screenshotFrame = frame;
            // Fills in a name only when none is set, so `out` wins whether it comes before or
            // after this key.
            if (o.session.screenshotFile.empty()) o.session.screenshotFile = "/screenshot.png";
        } else if (key == "seconds") {
            double seconds = 0.0;
            const auto [p, ec] =
                engine::floatFromChars(value.data(), value.data() + value.size(), seconds);
            if (value.empty() || ec != std::errc() || p != value.data() + value.size() ||
                !durationOk(seconds))
                return bad(key,
                           "a number of seconds from 0 to 86400, not \"" + excerpt(value) + "\"");
            o.idleSeconds = seconds;
        } else if (key == "ad") {
            if (!Session::isAdSdkMode(value))
                return bad(key, "ready, slow, no-fill or stuck, not \"" + excerpt(value) + "\"");
            o.session.adSdk = value;
        } else if (key == "script" || key == "replay" || key == "record" || key == "prefs" ||
                   key == "analytics" || key == "content" || key == "out") {
            if (value.empty()) return bad(key, "a file name");
            if (key == "script") o.script = value;
            if (key == "replay") o.replay = value;
            if (key == "record") o.record = value;
            if (key == "prefs") o.session.prefsFile = value;
            if (key == "analytics") o.session.analyticsFile = value;
            if (key == "content") o.session.contentDir = value;
            if (key == "out") o.session.screenshotFile = value;
        } else {
            error = "address: unknown key \"" + excerpt(key) + "\"";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace pondrage
