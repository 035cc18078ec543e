#include "app/script.h"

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

bool parseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

} // namespace

std::optional<Script> parseScript(std::istream& in, ScriptError& error) {
    Script script;
    std::string line;
    int number = 0;
    auto fail = [&](std::string reason) {
        error = ScriptError{number, std::move(reason)};
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> w = splitWords(line);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = number;
        const std::string& verb = w[0];
        if (verb == "wait") {
            if (w.size() != 2 || !parseNumber(w[1], c.number) || c.number < 0)
                return fail("wait takes one number of seconds, 0 or more");
            c.kind = ScriptCommand::Kind::Wait;
        } else if (verb == "press" || verb == "down" || verb == "up") {
            if (w.size() < 2) return fail(verb + " takes an object path");
            // Object names may contain spaces: the path is the rest of the line.
            const auto at = line.find(verb) + verb.size();
            c.name = line.substr(line.find_first_not_of(" \t", at));
            c.name.erase(c.name.find_last_not_of(" \t\r") + 1);
            c.kind = verb == "press"  ? ScriptCommand::Kind::Press
                     : verb == "down" ? ScriptCommand::Kind::Down
                                      : ScriptCommand::Kind::Up;
        } else if (verb == "hits") {
            if (w.size() != 2 || !parseNumber(w[1], c.number) || c.number != std::floor(c.number) ||
                std::abs(c.number) > 1e6)
                return fail("hits takes one whole number");
            c.kind = ScriptCommand::Kind::Hits;
        } else if (verb == "axis") {
            if (w.size() != 3 || !parseNumber(w[2], c.number))
                return fail("axis takes a name and a number");
            c.name = w[1];
            c.kind = ScriptCommand::Kind::Axis;
        } else if (verb == "hold" || verb == "release") {
            if (w.size() != 2) return fail(verb + " takes one button name");
            c.name = w[1];
            c.kind = verb == "hold" ? ScriptCommand::Kind::Hold : ScriptCommand::Kind::Release;
        } else if (verb == "quit") {
            if (w.size() != 1) return fail("quit takes nothing");
            c.kind = ScriptCommand::Kind::Quit;
        } else {
            return fail("unknown command \"" + verb + "\"");
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

} // namespace pondrage
