#include "engine/input/bindings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace engine {

namespace {

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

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
    auto [p, ec] = std::from_chars(s.data(), end, out);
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
        why = "unknown action \"" + verb.substr(0, 40) + "\" (axis, hold, press, control, back)";
        return std::nullopt;
    }
    return a;
}

} // namespace

void BindingTable::read(std::istream& in, std::string_view name,
                        std::vector<std::string>& problems) {
    std::string line;
    int number = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        ++number;
        if (line.size() > 4096) line.resize(4096); // a runaway line is still one line
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::string text = trim(line);
        if (text.empty()) continue;
        auto fail = [&](const std::string& why) {
            problems.push_back(std::string(name) + ":" + std::to_string(number) + ": " + why +
                               "; the default is kept");
        };
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            fail("expected \"INPUT = ACTION\"");
            continue;
        }
        const std::string input = trim(text.substr(0, eq));
        const std::vector<std::string> iw = words(input);
        if (iw.size() < 2 || (iw[0] != "key" && iw[0] != "pad")) {
            fail("the input is \"key NAME\" or \"pad NAME\", not \"" + input.substr(0, 40) + "\"");
            continue;
        }
        // One spelling of the input: "key  Left   Shift" is "key Left Shift".
        std::string key = iw[0];
        for (std::size_t i = 1; i < iw.size(); ++i)
            key += " " + iw[i];
        std::vector<BindingAction> actions;
        std::string why;
        bool ok = true;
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
        // Within one file a second line for an input adds to the first; a later file replaces.
        auto& slot = bindings_[key];
        if (seen.insert(key).second) slot.clear();
        slot.insert(slot.end(), actions.begin(), actions.end());
    }
}

void BindingTable::readFile(const std::filesystem::path& file, std::vector<std::string>& problems) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file);
    if (!in) {
        problems.push_back(file.string() + ": cannot be read; the defaults are used");
        return;
    }
    read(in, file.string(), problems);
}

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
    return {};
}

// ---- InputMapper ----

void InputMapper::button(const std::string& input, bool down) {
    const bool was = inputs_.count(input) != 0;
    if (down == was) return; // key repeat, or an up without a down
    apply(input, down ? 1.0f : 0.0f);
}

void InputMapper::axis(const std::string& input, float value) {
    value = std::clamp(value, -1.0f, 1.0f);
    if (std::abs(value) < kDeadZone) value = 0.0f;
    auto it = inputs_.find(input);
    const float was = it == inputs_.end() ? 0.0f : it->second;
    if (value == was) return;
    apply(input, value);
}

void InputMapper::apply(const std::string& input, float value) {
    auto it = inputs_.find(input);
    const float was = it == inputs_.end() ? 0.0f : it->second;
    if (value == 0.0f)
        inputs_.erase(input);
    else
        inputs_[input] = value;
    const std::vector<BindingAction>* actions = table_.find(input);
    if (!actions) return;
    for (const BindingAction& a : *actions) {
        switch (a.kind) {
        case BindingAction::Kind::Axis:
            break; // summed below
        case BindingAction::Kind::Hold: {
            // Held while the input is pushed past half way in the action's direction.
            const bool before = was * a.scale >= 0.5f;
            const bool now = value * a.scale >= 0.5f;
            if (before == now) break;
            int& n = holds_[a.name];
            if (now && n++ == 0) sink_.hold(a.name);
            if (!now && --n == 0) sink_.release(a.name);
            break;
        }
        case BindingAction::Kind::Press:
            if (was == 0.0f && value != 0.0f && (!pressable_ || pressable_(a.name)))
                sink_.press(a.name);
            break;
        case BindingAction::Kind::Control:
            if (was == 0.0f && value != 0.0f) {
                if (!pressable_ || pressable_(a.name)) sink_.down(a.name);
            } else if (was != 0.0f && value == 0.0f) {
                sink_.up(a.name);
            }
            break;
        case BindingAction::Kind::Back:
            if (was == 0.0f && value != 0.0f) sink_.back();
            break;
        }
    }
    sendAxes();
}

void InputMapper::sendAxes() {
    std::map<std::string, float, std::less<>> sums;
    for (const auto& [input, actions] : table_.all())
        for (const BindingAction& a : actions)
            if (a.kind == BindingAction::Kind::Axis) sums.emplace(a.name, 0.0f);
    for (const auto& [input, value] : inputs_)
        if (const auto* actions = table_.find(input))
            for (const BindingAction& a : *actions)
                if (a.kind == BindingAction::Kind::Axis) sums[a.name] += value * a.scale;
    for (auto& [axis, sum] : sums) {
        sum = std::clamp(sum, -1.0f, 1.0f);
        auto sent = sentAxes_.find(axis);
        // Axes nothing has moved yet are left to the other devices.
        if (sent == sentAxes_.end() ? sum == 0.0f : sent->second == sum) continue;
        sentAxes_[axis] = sum;
        sink_.setAxis(axis, sum);
    }
}

void InputMapper::releaseAll(std::string_view prefix) {
    std::vector<std::string> held;
    for (const auto& [input, value] : inputs_)
        if (input.compare(0, prefix.size(), prefix) == 0) held.push_back(input);
    for (const std::string& input : held)
        apply(input, 0.0f);
}

void InputMapper::releaseAll() {
    releaseAll("");
}

} // namespace engine
