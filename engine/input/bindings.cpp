/*
 * Reads binding lines into a table from input to actions, then turns key and pad events into sink
 * calls through that table. A line's actions are parsed and checked before the table changes, so a
 * refused line leaves earlier bindings alone. The game's file must be read before the player's,
 * which is checked against the names the first brought in. On the event side, button and axis tidy
 * the value and ask the contexts, then apply compares it with the stored one, fires actions on the
 * change and sums the axes last. The mapper keeps a reference to the table, which must outlive it.
 */
#include "engine/input/bindings.h"

#include "engine/base/charconv.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Blank text gives an empty string. Stripping \r as well lets files with CRLF line ends parse the
// same as others.
std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

/// Text from the file made safe for the trace: control bytes (ESC, BEL, CR) and bytes outside
/// ASCII as \xNN, cut at `maxChars` with "...".
std::string printable(std::string_view text, std::size_t maxChars = 40) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Tested before the byte is added, so a text of exactly maxChars bytes gets no "...". The
        // limit counts input bytes: an escaped one takes four characters in the result.
        if (i == maxChars) {
            out += "...";
            break;
        }
        // Where char is signed, a byte such as 0xC3 would be negative and index kHex out of range;
        // unsigned, it gives "\xc3".
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Empty pieces are kept, so "hold Gas," gives "hold Gas" and "". parseAction refuses the empty
// one, and with it the whole line.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = s.find(sep, start);
        out.push_back(trim(s.substr(start, at == std::string_view::npos ? at : at - start)));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

bool parseFloat(const std::string& s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = floatFromChars(s.data(), end, out);
    // The number must fill the whole word, so "1x" fails. Infinity and NaN are refused because the
    // scale goes into the axis sums, where infinity times a resting 0 would be NaN.
    return ec == std::errc() && p == end && std::isfinite(out);
}

/// One action, or the reason it is not one.
std::optional<BindingAction> parseAction(const std::string& text, std::string& why) {
    const std::vector<std::string> w = words(text);
    if (w.empty()) {
        why = "an empty action";
        return std::nullopt;
    }
    BindingAction a;
    const std::string& verb = w[0];
    if (verb == "axis") {
        // The word count is tested first, so w[2] exists when it is parsed.
        if (w.size() != 3 || !parseFloat(w[2], a.scale)) {
            why = "axis takes a name and a number: \"axis Vertical 1\"";
            return std::nullopt;
        }
        a.kind = BindingAction::Kind::Axis;
        a.name = w[1];
    } else if (verb == "hold") {
        if (w.size() < 2 || w.size() > 3 || (w.size() == 3 && w[2] != "+" && w[2] != "-")) {
            why = "hold takes a button name and maybe + or -: \"hold Gas\"";
            return std::nullopt;
        }
        a.kind = BindingAction::Kind::Hold;
        a.name = w[1];
        // The sign becomes a factor: apply multiplies the input's value by it, so one threshold
        // test serves both directions.
        a.scale = w.size() == 3 && w[2] == "-" ? -1.0f : 1.0f;
    } else if (verb == "press" || verb == "control") {
        if (w.size() != 2) {
            why = verb + " takes one object path: \"" + verb + " Canvas/Controls/Pause\"";
            return std::nullopt;
        }
        a.kind = verb == "press" ? BindingAction::Kind::Press : BindingAction::Kind::Control;
        a.name = w[1];
    } else if (verb == "back") {
        if (w.size() != 1) {
            why = "back takes nothing";
            return std::nullopt;
        }
        a.kind = BindingAction::Kind::Back;
    } else {
        why = "unknown action \"" + printable(verb) + "\" (axis, hold, press, control, back)";
        return std::nullopt;
    }
    return a;
}

} // namespace

// Only hold and axis names are gathered; press and control paths are not, so unknownName lets any
// path through. The input rule is left unset, and readBindings fills it in again.
BindingNames BindingTable::namesInUse() const {
    BindingNames names;
    for (const auto& [input, actions] : bindings_)
        for (const BindingAction& a : actions) {
            if (a.kind == BindingAction::Kind::Hold) names.buttons.insert(a.name);
            if (a.kind == BindingAction::Kind::Axis) names.axes.insert(a.name);
        }
    return names;
}

// Expects an input that starts with "key " or "pad ", which read has made sure of; the substr(4)
// below relies on it.
std::string BindingTable::unknownName(std::string& input,
                                      const std::vector<BindingAction>& actions) const {
    if (names_.input) {
        const std::optional<std::string> spelt = names_.input(input);
        if (!spelt) {
            const bool key = input.rfind("key ", 0) == 0;
            return std::string("no ") + (key ? "key" : "pad input") + " is called \"" +
                   printable(std::string_view(input).substr(4)) + "\"" +
                   (key ? " (keys are named as SDL names them: \"Up\", \"W\", \"Left Shift\")"
                        : " (pad inputs: \"a\", \"start\", \"dpleft\", \"leftx\", "
                          "\"righttrigger\")");
        }
        // The spelling must be settled before read uses the input as a map key, because find
        // matches names exactly.
        input = *spelt;
    }
    for (const BindingAction& a : actions) {
        // An empty set means no list to check against, not that no name is allowed. The game's own
        // file is read that way.
        if (a.kind == BindingAction::Kind::Hold && !names_.buttons.empty() &&
            !names_.buttons.contains(a.name))
            return "no button \"" + printable(a.name) + "\" to hold (there are " + [&] {
                std::string all;
                for (const std::string& b : names_.buttons)
                    all += (all.empty() ? "" : ", ") + b;
                return all;
            }() + ")";
        if (a.kind == BindingAction::Kind::Axis && !names_.axes.empty() &&
            !names_.axes.contains(a.name))
            return "no axis \"" + printable(a.name) + "\" (there are " + [&] {
                std::string all;
                for (const std::string& x : names_.axes)
                    all += (all.empty() ? "" : ", ") + x;
                return all;
            }() + ")";
    }
    return {};
}

void BindingTable::read(std::istream& in, std::string_view name,
                        std::vector<std::string>& problems) {
    std::string line;
    int number = 0;
    // Inputs that already had a good line in this file. It starts empty on each call, which is how
    // a later file comes to replace instead of add.
    std::set<std::string> seen;
    std::size_t reported = 0, unreported = 0;
    const std::string label = printable(name, 200);
    while (std::getline(in, line)) {
        ++number;
        if (line.size() > 4096) line.resize(4096); // a runaway line is still one line
        // The comment goes before anything is parsed, so a # cannot be part of a name or path.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::string text = trim(line);
        if (text.empty()) continue;
        auto fail = [&](const std::string& why) {
            // A file of junk is a few lines of warning, not one a line.
            if (reported == kMaxBindingProblems) {
                ++unreported;
                return;
            }
            ++reported;
            problems.push_back(label + ":" + std::to_string(number) + ": " + why +
                               "; the default is kept");
        };
        // Only the first = splits the line; a later one stays in the action text.
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            fail("expected \"INPUT = ACTION\"");
            continue;
        }
        const std::string input = trim(text.substr(0, eq));
        const std::vector<std::string> iw = words(input);
        if (iw.size() < 2 || (iw[0] != "key" && iw[0] != "pad")) {
            fail("the input is \"key NAME\" or \"pad NAME\", not \"" + printable(input) + "\"");
            continue;
        }
        // One spelling of the input: "key  Left   Shift" is "key Left Shift".
        std::string key = iw[0];
        for (std::size_t i = 1; i < iw.size(); ++i)
            key += " " + iw[i];
        std::vector<BindingAction> actions;
        std::string why;
        bool ok = true;
        // One bad action drops the whole line, so an input never ends up with half of what its
        // line asked for.
        for (const std::string& part : split(text.substr(eq + 1), ',')) {
            auto a = parseAction(part, why);
            if (!a) {
                ok = false;
                break;
            }
            actions.push_back(std::move(*a));
        }
        if (!ok) {
            fail(why);
            continue;
        }
        // A misspelt name would bind nothing (or unbind the input): the line changes nothing.
        if (const std::string unknown = unknownName(key, actions); !unknown.empty()) {
            fail(unknown);
            continue;
        }
        // Within one file a second line for an input adds to the first; a later file replaces.
        auto& slot = bindings_[key];
        // The first good line for an input clears what an earlier file gave it. If the game has
        // "key Up = hold Gas" and the player's file has "key Up = hold Brake" and then "key Up =
        // back", the result is Brake and back, without Gas. A refused line never gets here, so it
        // clears nothing.
        if (seen.insert(key).second) slot.clear();
        slot.insert(slot.end(), actions.begin(), actions.end());
    }
    if (unreported > 0)
        problems.push_back(label + ": ... and " + std::to_string(unreported) + " more " +
                           (unreported == 1 ? "line" : "lines") + " that cannot be read");
}

void BindingTable::readFile(const std::filesystem::path& file, std::vector<std::string>& problems) {
    std::error_code ec;
    const auto type = std::filesystem::status(file, ec).type();
    // Only a file known to be missing is passed over silently. When the status lookup fails for
    // another reason, the open below fails or succeeds on its own and reports it.
    if (type == std::filesystem::file_type::not_found) return;
    const std::string label = printable(file.string(), 200);
    auto refuse = [&](const std::string& why) {
        problems.push_back(label + ": " + why + "; the defaults are used");
    };
    if (type == std::filesystem::file_type::directory) return refuse("is a folder, not a file");
    // Opened without waiting, so a pipe made after the look above cannot block the game.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse("cannot be read");
    struct stat st {};
    // Asks the opened descriptor, not the path, so the answer holds for the very file that is read
    // even if the path was changed in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse("is not a regular file (a pipe or a device)");
    }
    // Checked before the buffer is allocated, so the file's size cannot ask for more memory than
    // the cap plus one byte.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxBindingFileBytes) {
        ::close(fd);
        return refuse("is " + std::to_string(st.st_size) + " bytes, more than the " +
                      std::to_string(kMaxBindingFileBytes) + " a bindings file may have");
    }
    // One byte past the cap tells a file that grew since it was measured.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    // read may return fewer bytes than asked for, so it repeats until the end of the file or a
    // full buffer. A call interrupted by a signal is tried again.
    while (got < text.size()) {
        const ::ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return refuse("cannot be read");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The buffer is one byte longer than the measured size, so a file measured at 1048576 bytes
    // can give 1048577 here only if it has grown.
    if (got > kMaxBindingFileBytes)
        return refuse("grew past the " + std::to_string(kMaxBindingFileBytes) +
                      " bytes a bindings file may have");
    // Cuts the unused zero bytes off the end, which would otherwise be parsed as part of the last
    // line.
    text.resize(got);
    std::istringstream in(text);
    read(in, file.string(), problems);
}

void readBindings(BindingTable& table, const std::filesystem::path& gameFile,
                  const std::filesystem::path& userFile,
                  std::function<std::optional<std::string>(std::string_view)> inputNames,
                  std::vector<std::string>& problems) {
    BindingNames names;
    // Copied here, since the same rule is needed again for the player's file and is moved only
    // then.
    names.input = inputNames;
    table.setNames(names);
    table.readFile(gameFile, problems);
    if (userFile.empty()) return;
    // Taken before the player's file is read, so that file cannot add button or axis names of its
    // own. If the game's file named none, the sets are empty and any name passes.
    names = table.namesInUse();
    names.input = std::move(inputNames);
    table.setNames(std::move(names));
    table.readFile(userFile, problems);
}

// Null means nothing is bound. The pointer leads into the table's own storage, so a later read can
// change the list behind it.
const std::vector<BindingAction>* BindingTable::find(std::string_view input) const {
    auto it = bindings_.find(input);
    return it == bindings_.end() ? nullptr : &it->second;
}

std::filesystem::path userBindingsFile() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative $XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "pondrage" / "bindings.txt";
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".config" / "pondrage" / "bindings.txt";
    // readBindings takes the empty path as having no player's file.
    return {};
}

// ---- InputMapper ----

void InputMapper::button(const std::string& input, bool down) {
    // This comes before the repeat test below, so a context hears key repeats too.
    if (const InputContext* claimant = contexts_ ? contexts_->claimant(input) : nullptr) {
        // A copy: the context may take itself off the stack as it hears the input.
        if (const auto heard = claimant->onInput) heard(input, down ? 1.0f : 0.0f);
        // A claimed press stops here, but a release goes on: the key may have gone down before the
        // context claimed it, and its button would stay held. If the bindings never saw the press,
        // the repeat test drops the release.
        if (down) return;
    }
    const auto held = inputs_.find(input);
    const bool was = held != inputs_.end() && held->second != 0.0f;
    if (down == was) return; // key repeat, or an up without a down
    apply(input, down ? 1.0f : 0.0f);
}

void InputMapper::axis(const std::string& input, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    // Values are cut, not rescaled: 0.19 becomes 0 while 0.2 stays 0.2. A resting stick's jitter
    // thus compares equal to the stored 0 and sends nothing.
    if (std::abs(value) < kDeadZone) value = 0.0f;
    if (const InputContext* claimant = contexts_ ? contexts_->claimant(input) : nullptr) {
        if (const auto heard = claimant->onInput) heard(input, value);
        // The first claimed move lets go of what the axis held; later ones find 0 already stored
        // and stop at the comparison below.
        value = 0.0f;
    }
    auto it = inputs_.find(input);
    const float was = it == inputs_.end() ? 0.0f : it->second;
    if (value == was) return;
    apply(input, value);
}

void InputMapper::apply(const std::string& input, float value) {
    auto it = inputs_.find(input);
    // The old value is read before it is overwritten, as the actions below fire on the step from
    // was to value.
    const float was = it == inputs_.end() ? 0.0f : it->second;
    if (it != inputs_.end())
        it->second = value;
    else if (value != 0.0f)
        inputs_.emplace(input, value);
    const std::vector<BindingAction>* actions = table_.find(input);
    if (!actions) return;
    for (const BindingAction& a : *actions) {
        switch (a.kind) {
        case BindingAction::Kind::Axis:
            break; // summed below
        case BindingAction::Kind::Hold: {
            // Held while the input is pushed past half way in the action's direction.
            const bool before = was * a.scale >= 0.5f;
            // With "hold Gas -" the scale is -1, so a stick going from -0.4 to -0.6 gives 0.4,
            // then 0.6, and the hold begins.
            const bool now = value * a.scale >= 0.5f;
            if (before == now) break;
            int& n = holds_[a.name];
            // Counts inputs per button: with two keys on Gas, the first takes n from 0 to 1 and
            // calls hold, the second makes it 2 silently. Letting go counts back, and only the
            // step to 0 calls release.
            if (now && n++ == 0) sink_.hold(a.name);
            if (!now && --n == 0) sink_.release(a.name);
            break;
        }
        case BindingAction::Kind::Press:
            // Fires only on leaving zero, so a pad axis presses once as it passes the dead zone,
            // not on every further move.
            if (was == 0.0f && value != 0.0f && (!pressable_ || pressable_(a.name)))
                sink_.press(a.name);
            break;
        case BindingAction::Kind::Control:
            if (was == 0.0f && value != 0.0f) {
                // The pair is noted only if the sink accepted the finger. Lifting does not ask
                // pressable_ again, so a control hidden while held still gets its up.
                if (!pressable_ || pressable_(a.name))
                    if (sink_.down(a.name)) holdControl(input, a.name);
            } else if (was != 0.0f && value == 0.0f) {
                // Only a finger that went down lifts: a key pressed while its control was
                // hidden lets go silently.
                if (liftControl(input, a.name)) sink_.up(a.name);
            }
            break;
        case BindingAction::Kind::Back:
            if (was == 0.0f && value != 0.0f) sink_.back();
            break;
        }
    }
    // Runs after inputs_ holds the new value, which the sums are built from.
    sendAxes();
}

void InputMapper::holdControl(const std::string& input, const std::string& control) {
    for (std::size_t i = 0; i < downCount_; ++i)
        if (downControls_[i].first == input && downControls_[i].second == control) return;
    // Grows only when no spare entry is left, so repeated presses reuse the same strings.
    if (downCount_ == downControls_.size()) downControls_.emplace_back();
    downControls_[downCount_].first = input; // into a spare entry's storage
    downControls_[downCount_].second = control;
    ++downCount_;
}

bool InputMapper::liftControl(const std::string& input, const std::string& control) {
    for (std::size_t i = 0; i < downCount_; ++i)
        if (downControls_[i].first == input && downControls_[i].second == control) {
            // Swapping with the last live pair keeps the live ones at the front and leaves the
            // lifted one as the first spare. Their order is not kept.
            std::swap(downControls_[i], downControls_[downCount_ - 1]);
            --downCount_;
            return true;
        }
    return false;
}

void InputMapper::sendAxes() {
    // The sums are kept, entries and all: an axis sent on every key press and stick move.
    ++pass_;
    // First pass: zeroes and stamps the axes in the table. The next loop uses the result of
    // sums_.find unchecked, which is sound because this pass has made an entry for each of them.
    for (const auto& [input, actions] : table_.all())
        for (const BindingAction& a : actions)
            if (a.kind == BindingAction::Kind::Axis) {
                auto it = sums_.find(a.name);
                if (it == sums_.end()) it = sums_.emplace(a.name, std::pair{0.0f, pass_}).first;
                it->second = {0.0f, pass_};
            }
    // Built afresh from the stored values, so no rounding error gathers over many events. A key
    // giving -1 and a stick at 0.6 on one axis make -0.4.
    for (const auto& [input, value] : inputs_)
        if (const auto* actions = table_.find(input))
            for (const BindingAction& a : *actions)
                if (a.kind == BindingAction::Kind::Axis)
                    sums_.find(a.name)->second.first += value * a.scale;
    for (auto& [axis, entry] : sums_) {
        if (entry.second != pass_) continue; // no longer in the table
        // Clamped after adding, not per input: 1, 1 and -1 make 1, whatever order they are added
        // in.
        const float sum = std::clamp(entry.first, -1.0f, 1.0f);
        auto sent = sentAxes_.find(axis);
        // Axes nothing has moved yet are left to the other devices.
        if (sent == sentAxes_.end() ? sum == 0.0f : sent->second == sum) continue;
        // Remembering the value lets a released axis send its 0 once; the next 0 equals it and is
        // skipped.
        sentAxes_[axis] = sum;
        sink_.setAxis(axis, sum);
    }
}

// Goes straight to apply, past the contexts, so held buttons, controls and axes are let go even
// while a context claims the input.
void InputMapper::releaseAll(std::string_view prefix) {
    std::vector<std::string> held;
    for (const auto& [input, value] : inputs_)
        if (value != 0.0f && input.compare(0, prefix.size(), prefix) == 0) held.push_back(input);
    // The names are copied out first, so no loop over inputs_ is running while apply writes to it
    // and calls the sink.
    for (const std::string& input : held)
        apply(input, 0.0f);
}

void InputMapper::releaseAll() {
    // An empty prefix matches any input.
    releaseAll("");
}

} // namespace engine
