/*
 * Writes a run's inputs as a line-based text file, reads such a file back with strict checks, and
 * hashes a content folder so that a recording can be tied to it. Writer and reader each keep a
 * running checksum over the same bytes, every line plus its newline up to the end line, so a
 * change to one side's format or summing needs the same change on the other. The reader stops at
 * the first problem with a line number and a reason. It only parses the content hash; `planRun`
 * compares it with the folder's.
 */
#include "app/replay.h"

#include "app/limits.h"
#include "engine/base/charconv.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace pondrage {

namespace {

// The 64-bit FNV-1a starting value and multiplier. Changing either makes existing recordings fail
// their checksum and content comparison.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// Continues from the hash in `h`, so feeding "ab" then "c" gives the same result as "abc"; callers
// that care about boundaries must feed a separator. The bytes are taken as unsigned because a
// negative char would flip the upper bits of `h` too.
void fnv(std::uint64_t& h, std::string_view bytes) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= kFnvPrime;
    }
}

std::string hex(std::uint64_t v) {
    // Sixteen digits and the terminating null.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The whole text must be hex digits: a "0x" prefix, a sign, trailing characters or a value beyond
// 64 bits is refused.
bool parseHex(std::string_view s, std::uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Being a non-template, this overload wins for a float; the integer types go to the template
// below.
bool parseNum(std::string_view s, float& out) {
    auto [p, ec] = engine::floatFromChars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

template <class T>
bool parseNum(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

const char* kindWord(engine::InputEvent::Kind k) {
    switch (k) {
    case engine::InputEvent::Kind::Axis:
        return "axis";
    case engine::InputEvent::Kind::Hold:
        return "hold";
    case engine::InputEvent::Kind::Release:
        return "release";
    case engine::InputEvent::Kind::Press:
        return "press";
    case engine::InputEvent::Kind::Down:
        return "down";
    case engine::InputEvent::Kind::Up:
        return "up";
    case engine::InputEvent::Kind::Back:
        return "back";
    }
    return "?";
}

std::string eventLine(const engine::InputEvent& e) {
    std::string line = "F" + std::to_string(e.frame) + " " + kindWord(e.kind);
    if (e.kind == engine::InputEvent::Kind::Back) return line;
    line += " ";
    if (e.kind == engine::InputEvent::Kind::Axis) {
        char value[32];
        std::snprintf(value, sizeof value, "%.9g", static_cast<double>(e.value));
        line += e.name + " " + value;
    } else {
        line += e.name;
    }
    return line;
}

} // namespace

std::uint64_t hashContent(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    // Directory iteration has no fixed order, so without the sort the same folder could hash
    // differently.
    std::sort(files.begin(), files.end());
    std::uint64_t h = kFnvOffset;
    for (const auto& f : files) {
        // The path relative to `dir`, with forward slashes, keeps the hash independent of where
        // the folder lies. A renamed file changes the hash even when its bytes do not.
        fnv(h, std::filesystem::relative(f, dir).generic_string());
        std::ifstream in(f, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        fnv(h, bytes.str());
    }
    return h;
}

// Events must be in frame order and `frames` no lower than the last event's frame, or `readReplay`
// refuses the result.
void writeReplay(std::ostream& out, const ReplayFile& r) {
    std::uint64_t sum = kFnvOffset;
    auto line = [&](const std::string& l) {
        out << l << '\n';
        fnv(sum, l);
        // Summing the newline makes line boundaries count: "ab" and "c" differ from "a" and "bc".
        fnv(sum, "\n");
    };
    line("pondrage-replay 1");
    line("content " + hex(r.contentHash));
    line("seed " + std::to_string(r.seed));
    line("levels " + std::to_string(r.firstLevel) + "-" + std::to_string(r.lastLevel) +
         (r.fromFirstScene ? " app" : ""));
    for (const engine::InputEvent& e : r.events)
        line(eventLine(e));
    line("frames " + std::to_string(r.frames));
    // Bypasses `line` because a checksum cannot cover the line that holds it.
    out << "end " << r.events.size() << ' ' << hex(sum) << '\n';
}

std::optional<ReplayFile> readReplay(std::istream& in, std::string& error) {
    ReplayFile r;
    std::uint64_t sum = kFnvOffset;
    std::string l;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    bool tooLong = false;
    auto next = [&]() {
        if (!readLine(in, l, kMaxReplayLineChars, tooLong)) return false;
        ++number;
        return true;
    };
    // Reads the next line, which must start with `key` and a space, adds it to the checksum and
    // returns the rest. The calls below therefore have to follow the order of the file.
    auto header = [&](std::string_view key) -> std::optional<std::string> {
        if (!next()) return std::nullopt;
        if (l.rfind(std::string(key) + " ", 0) != 0) return std::nullopt;
        fnv(sum, l);
        fnv(sum, "\n");
        return l.substr(key.size() + 1);
    };
    if (!next() || tooLong || l != "pondrage-replay 1") {
        number = std::max(number, 1);
        return fail("not a pondrage replay file (version 1)");
    }
    fnv(sum, l);
    fnv(sum, "\n");
    auto content = header("content");
    if (!content || !parseHex(*content, r.contentHash)) return fail("expected \"content HASH\"");
    auto seed = header("seed");
    if (!seed || !parseNum(*seed, r.seed)) return fail("expected \"seed N\"");
    auto levels = header("levels");
    // "levels 1-6 app": the run started from the first scene, not in the gameplay scene.
    if (levels && levels->size() > 4 && levels->ends_with(" app")) {
        r.fromFirstScene = true;
        levels->resize(levels->size() - 4);
    }
    // "1-6" splits at index 1 into "1" and "6". A leading minus leaves the first part empty, which
    // does not parse.
    const auto dash = levels ? levels->find('-') : std::string::npos;
    if (!levels || dash == std::string::npos ||
        !parseNum(std::string_view(*levels).substr(0, dash), r.firstLevel) ||
        !parseNum(std::string_view(*levels).substr(dash + 1), r.lastLevel))
        return fail("expected \"levels A-B\"");
    // The same levels a run can be asked to play; a re-signed file could say anything.
    if (!levelRangeOk(r.firstLevel, r.lastLevel))
        return fail("levels " + excerpt(*levels) + " is not a range " + levelRangeWords());

    std::uint64_t lastFrame = 0;
    bool haveFrames = false;
    while (next()) {
        if (tooLong)
            return fail("the line is longer than " + std::to_string(kMaxReplayLineChars) +
                        " characters");
        if (l.rfind("frames ", 0) == 0) {
            // With a last input at F420, "frames 420" passes and "frames 400" is refused, as is a
            // second frames line.
            if (haveFrames || !parseNum(std::string_view(l).substr(7), r.frames) ||
                r.frames < lastFrame)
                return fail("bad frames line");
            if (r.frames > kMaxRunFrames)
                return fail("frames " + std::to_string(r.frames) + " is more than a day (" +
                            std::to_string(kMaxRunFrames) + " frames)");
            haveFrames = true;
            fnv(sum, l);
            fnv(sum, "\n");
            continue;
        }
        if (haveFrames && l.rfind("end ", 0) != 0) return fail("inputs after the frames line");
        if (l.rfind("end ", 0) == 0) {
            if (!haveFrames) return fail("no frames line before the end line");
            std::istringstream end(l.substr(4));
            std::string count, check;
            end >> count >> check;
            std::size_t n = 0;
            std::uint64_t expected = 0;
            if (!parseNum(count, n) || !parseHex(check, expected)) return fail("damaged end line");
            // Compared before the checksum, so a lost input line is reported as a wrong count.
            if (n != r.events.size())
                return fail("the file holds " + std::to_string(r.events.size()) +
                            " inputs, its end line says " + std::to_string(n));
            if (expected != sum) return fail("checksum mismatch: the file was changed or damaged");
            // The end line must be the last; this is the only way to a successful return.
            if (next()) return fail("text after the end line");
            return r;
        }
        fnv(sum, l);
        fnv(sum, "\n");
        std::istringstream words(l);
        std::string frame, kind, name;
        words >> frame >> kind;
        engine::InputEvent e;
        if (frame.size() < 2 || frame[0] != 'F' ||
            !parseNum(std::string_view(frame).substr(1), e.frame))
            return fail("expected a frame \"F<number>\"");
        // Equal frames are fine, since one frame can hold several inputs.
        if (e.frame < lastFrame) return fail("frames go backwards");
        if (e.frame > kMaxRunFrames) return fail("an input after a day of frames");
        lastFrame = e.frame;
        std::string rest;
        // Takes everything after the kind, because control names may contain spaces.
        std::getline(words >> std::ws, rest);
        if (kind == "axis") {
            // The last space separates the value, so "GamePlay Canvas/Stick 0.5" keeps the space
            // in its name.
            const auto space = rest.rfind(' ');
            if (space == std::string::npos) return fail("axis takes a name and a value");
            e.kind = engine::InputEvent::Kind::Axis;
            e.name = rest.substr(0, space);
            if (!parseNum(std::string_view(rest).substr(space + 1), e.value))
                return fail("bad axis value");
        } else if (kind == "back") {
            if (!rest.empty()) return fail("back takes nothing");
            e.kind = engine::InputEvent::Kind::Back;
        } else if (kind == "hold" || kind == "release" || kind == "press" || kind == "down" ||
                   kind == "up") {
            if (rest.empty()) return fail(kind + " takes a name");
            e.kind = kind == "hold"      ? engine::InputEvent::Kind::Hold
                     : kind == "release" ? engine::InputEvent::Kind::Release
                     : kind == "press"   ? engine::InputEvent::Kind::Press
                     : kind == "down"    ? engine::InputEvent::Kind::Down
                                         : engine::InputEvent::Kind::Up;
            e.name = rest;
            e.value =
                e.kind == engine::InputEvent::Kind::Hold ? 1.0f : 0.0f; // as the feed records them
        } else {
            return fail("unknown input \"" + excerpt(kind) + "\"");
        }
        r.events.push_back(std::move(e));
    }
    return fail("no end line: the file is truncated");
}

} // namespace pondrage
