/*
 * Reads a play script line by line into a list of typed commands, or stops at the first bad line
 * with its number and a reason. Each line passes the length limits, loses its comment and is split
 * into words, and the first word picks the branch that checks the arguments. Syntax and ranges are
 * settled here, but whether a named object, axis or button exists is not looked up. Commands keep
 * the script's order, and a failure discards those already parsed.
 */
#include "app/script.h"

#include "app/limits.h"
#include "engine/base/charconv.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace pondrage {

namespace {

std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The whole word must be a number: "1.5x" leaves ptr short of the end and is refused. The last
// test turns away infinities and NaN, which would slip past later range checks.
bool parseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = engine::floatFromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool printableName(std::string_view name) {
    for (const char ch : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
        // test below, refusing UTF-8 names.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

} // namespace

std::optional<Script> parseScript(std::istream& in, ScriptError& error) {
    Script script;
    std::string line;
    int number = 0;
    std::size_t bytes = 0;
    double waited = 0.0;
    // Reads the current line number when called, and its nullopt converts to the function's return
    // type, so each check can report and leave in one statement.
    auto fail = [&](std::string reason) {
        error = ScriptError{number, std::move(reason)};
        return std::nullopt;
    };
    bool tooLong = false;
    while (readLine(in, line, kMaxScriptLineChars, tooLong)) {
        // Counted before any check or skip, so errors and commands carry the line's place in the
        // file, blank and comment lines included.
        ++number;
        if (tooLong)
            return fail("the line is longer than " + std::to_string(kMaxScriptLineChars) +
                        " characters");
        // The extra 1 stands for the newline. Comments are still in the line here, so they use up
        // the allowance too.
        bytes += line.size() + 1;
        if (bytes > kMaxScriptBytes)
            return fail("the script is longer than " + std::to_string(kMaxScriptBytes) + " bytes");
        if (!line.empty() && line.back() == '\r') line.pop_back(); // written on Windows
        // Cuts at the first # wherever it stands, even inside a path or quotes, so no name can
        // contain one.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = number;
        const std::string& verb = w[0];
        if (verb == "wait") {
            // The word count is tested first, which keeps w[1] from being read when it is not
            // there.
            if (w.size() != 2 || !parseNumber(w[1], c.number) || !durationOk(c.number))
                return fail("wait takes one number of seconds, from 0 to 86400 (a day)");
            // Each wait may be in range while the sum is not: 50000 and then 40000 seconds is
            // refused at the second.
            waited += c.number;
            if (waited > kMaxRunSeconds)
                return fail("the script waits more than 86400 seconds (a day) in all");
            c.kind = ScriptCommand::Kind::Wait;
        } else if (verb == "press" || verb == "down" || verb == "up") {
            if (w.size() < 2) return fail(verb + " takes an object path");
            // Object names may contain spaces: the path is the rest of the line.
            const auto at = line.find(verb) + verb.size();
            // Taken from the line and not from the split words, so runs of spaces inside a name
            // survive. The check for two words guarantees there is something to find after the
            // verb.
            c.name = line.substr(line.find_first_not_of(" \t", at));
            c.name.erase(c.name.find_last_not_of(" \t\r") + 1);
            if (!printableName(c.name))
                return fail(verb + " takes an object path without control characters");
            c.kind = verb == "press"  ? ScriptCommand::Kind::Press
                     : verb == "down" ? ScriptCommand::Kind::Down
                                      : ScriptCommand::Kind::Up;
        } else if (verb == "hits") {
            // The value is tested, not the spelling: "2.0" passes and "2.5" does not.
            if (w.size() != 2 || !parseNumber(w[1], c.number) || c.number != std::floor(c.number) ||
                std::abs(c.number) > 1e6)
                return fail("hits takes one whole number");
            c.kind = ScriptCommand::Kind::Hits;
        } else if (verb == "axis") {
            // The name is every word before the number ("Mouse X"), quoted or not.
            if (w.size() < 3 || !parseNumber(w.back(), c.number))
                return fail("axis takes a name and a number");
            // Stops before the last word, which is the number. Splitting broke a quoted name
            // apart, so axis "Mouse X" 0.5 is joined again with single spaces and then loses its
            // quotes.
            for (std::size_t i = 1; i + 1 < w.size(); ++i)
                c.name += (i > 1 ? " " : "") + w[i];
            // The size test keeps a lone quote mark from counting as both ends of a pair.
            if (c.name.size() >= 2 && c.name.front() == '"' && c.name.back() == '"')
                c.name = c.name.substr(1, c.name.size() - 2);
            if (c.name.empty() || !printableName(c.name))
                return fail("axis takes a name and a number");
            c.kind = ScriptCommand::Kind::Axis;
        } else if (verb == "aim") {
            if (w.size() != 2 || !parseNumber(w[1], c.number) || std::abs(c.number) > 90.0)
                return fail("aim takes one angle in degrees, from -90 to 90");
            c.kind = ScriptCommand::Kind::Aim;
        } else if (verb == "hold" || verb == "release") {
            // The name is a single word, so a button name with a space in it is refused.
            if (w.size() != 2 || !printableName(w[1])) return fail(verb + " takes one button name");
            c.name = w[1];
            c.kind = verb == "hold" ? ScriptCommand::Kind::Hold : ScriptCommand::Kind::Release;
        } else if (verb == "back") {
            if (w.size() != 1) return fail("back takes nothing");
            c.kind = ScriptCommand::Kind::Back;
        } else if (verb == "quit") {
            if (w.size() != 1) return fail("quit takes nothing");
            c.kind = ScriptCommand::Kind::Quit;
        } else {
            // Only a short, escaped piece of it: the line may be anything at all.
            return fail("unknown command \"" + excerpt(verb) + "\"");
        }
        script.commands.push_back(std::move(c));
    }
    // A script with nothing but blanks and comments succeeds with an empty list.
    return script;
}

} // namespace pondrage
