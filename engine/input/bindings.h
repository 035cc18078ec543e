#pragma once
// Keyboard and gamepad bindings: which key or pad input gives which on-screen input.
//
// A binding file has one binding a line, `#` starting a comment:
//
//     key Up = hold Gas
//     key Left = hold Left, axis Horizontal -1, axis SteeringWheel -1
//     key P = press Canvas/Controls/Pause
//     key Space = control Canvas/Controls/Flap
//     key Escape = back
//     pad leftx = axis Horizontal 1
//     pad lefty = axis Vertical -1, hold Gas -, hold Brake +
//
// The input is `key NAME` (SDL's key names: "Up", "W", "Space", "Left Shift") or `pad NAME`
// (SDL's game controller names: buttons "a", "b", "start", "dpleft"; axes "leftx", "lefty",
// "righttrigger"). The actions, comma separated:
//   axis NAME SCALE    a key adds SCALE to the axis while held; a pad axis gives its value times
//                      SCALE
//   hold BUTTON [+|-]  holds an on-screen button while the input is down (a pad axis: pushed
//                      past half way, to + by default or to -)
//   press PATH         presses the bound button at PATH when the input goes down (if it is shown)
//   control PATH       a held control: its finger goes down and up with the input
//   back               the device's back key
// The game's defaults come from a file in its content; the player's own file (in the config
// folder) replaces the bindings of the inputs it names. A line that cannot be read, or that names
// a key, pad input, button or axis there is none of, is reported with its number and the default
// stays for that input. A bindings file is a regular file of at most 1 MiB; past 20 reported
// lines the rest are counted ("... and N more").

#include "engine/input/controls_sink.h"
#include "engine/input/input_contexts.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct BindingAction {
    enum class Kind { Axis, Hold, Press, Control, Back };
    Kind kind = Kind::Axis;
    std::string name;   ///< axis or button name, or an object path
    float scale = 1.0f; ///< Axis: the scale; Hold on a pad axis: +1 or -1
    bool operator==(const BindingAction&) const = default;
};

/// What binding lines may name. Without a rule for a kind, any name of it is taken (the format's
/// own tests, tools).
struct BindingNames {
    /// The devices' own spelling of an input ("key up" -> "key Up"), nothing for no such input.
    std::function<std::optional<std::string>(std::string_view)> input;
    /// The on-screen buttons `hold` may hold and the axes `axis` may move; empty: any.
    std::set<std::string, std::less<>> buttons;
    std::set<std::string, std::less<>> axes;
};

inline constexpr std::size_t kMaxBindingFileBytes = 1024u * 1024u;
/// Reported lines per file; the rest are counted in one more line.
inline constexpr std::size_t kMaxBindingProblems = 20;

/// Bindings by input ("key Up", "pad leftx").
class BindingTable {
public:
    /// The names lines read from now on are checked against.
    void setNames(BindingNames names) { names_ = std::move(names); }
    /// The buttons and axes the bindings held name (the game's own file names every one the
    /// controls have, so a player's file is checked against these).
    BindingNames namesInUse() const;

    /// Reads bindings from `in` over the ones held; problems (one a bad line, "NAME:LINE: why")
    /// are added to `problems`, and those lines change nothing.
    void read(std::istream& in, std::string_view name, std::vector<std::string>& problems);
    /// Reads a file; a missing file is no problem (`problems` untouched), an unreadable one is.
    void readFile(const std::filesystem::path& file, std::vector<std::string>& problems);

    const std::vector<BindingAction>* find(std::string_view input) const;
    const std::map<std::string, std::vector<BindingAction>, std::less<>>& all() const {
        return bindings_;
    }

private:
    /// Why the line's input or an action names nothing there is, or empty; `input` is turned to
    /// the devices' spelling.
    std::string unknownName(std::string& input, const std::vector<BindingAction>& actions) const;

    std::map<std::string, std::vector<BindingAction>, std::less<>> bindings_;
    BindingNames names_;
};

/// The game's bindings: its own file, then the player's (when `userFile` is not empty) checked
/// against the buttons and axes the game's names and against `inputNames`.
void readBindings(BindingTable& table, const std::filesystem::path& gameFile,
                  const std::filesystem::path& userFile,
                  std::function<std::optional<std::string>(std::string_view)> inputNames,
                  std::vector<std::string>& problems);

/// The player's binding file: ($XDG_CONFIG_HOME or ~/.config)/pondrage/bindings.txt; empty when
/// there is no usable home.
std::filesystem::path userBindingsFile();

/// Turns key and pad input into on-screen inputs, through the sink every device uses. Axes sum
/// the contributions of everything held (clamped to [-1, 1]) and are sent only when they change;
/// a button held by two keys is released when the last lets go.
class InputMapper {
public:
    InputMapper(const BindingTable& table, ControlsSink& sink) : table_(table), sink_(sink) {}

    /// Whether the bound button at a path can be pressed now (shown and interactable), so a key
    /// for a hidden button does nothing rather than an error. Everything can, unless set.
    void setPressable(std::function<bool(const std::string&)> pressable) {
        pressable_ = std::move(pressable);
    }
    /// The contexts asked before an input reaches the bindings (null: none are): an input a
    /// context claims goes to that context instead; letting go still reaches the bindings.
    void setContexts(const InputContexts* contexts) { contexts_ = contexts; }

    /// A key or pad button went down or up ("key Up", "pad a"). Repeats of a held key are
    /// ignored.
    void button(const std::string& input, bool down);
    /// A pad axis moved ("pad leftx"), -1 to 1; small values count as none. A claimed axis goes
    /// to its context, and counts as let go for the bindings.
    void axis(const std::string& input, float value);
    /// Lets go of everything (focus lost, the pad unplugged).
    void releaseAll();
    /// Lets go of every input that starts with `prefix` ("pad ").
    void releaseAll(std::string_view prefix);

    static constexpr float kDeadZone = 0.2f;

private:
    void apply(const std::string& input, float value);
    void sendAxes();
    void holdControl(const std::string& input, const std::string& control);
    /// Whether the pair was held (it is not now).
    bool liftControl(const std::string& input, const std::string& control);

    const BindingTable& table_;
    ControlsSink& sink_;
    std::function<bool(const std::string&)> pressable_;
    const InputContexts* contexts_ = nullptr;
    /// input -> value (1 for held keys, 0 once let go: an input keeps its entry, so pressing
    /// it again through a level makes none).
    std::map<std::string, float, std::less<>> inputs_;
    std::map<std::string, float, std::less<>> sentAxes_; ///< last value sent per axis
    std::map<std::string, int, std::less<>> holds_;      ///< button -> inputs holding it
    /// (input, control) pairs whose finger went down, so only those lift: the first
    /// downControls_ of the list, the rest spare entries whose strings keep their storage.
    std::vector<std::pair<std::string, std::string>> downControls_;
    std::size_t downCount_ = 0;
    /// Each axis's sum, kept from event to event; `pass_` marks the axes the table names now.
    std::map<std::string, std::pair<float, std::uint64_t>, std::less<>> sums_;
    std::uint64_t pass_ = 0;
};

} // namespace engine
