#pragma once
// Play scripts: scripted input for headless runs, one command a line.
//
//   # a comment; blank lines are ignored
//   wait 2.5                 let 2.5 s of real time pass (in frames of the run's frame length)
//   press PATH               press the bound button at this object path ("Canvas/Pause/Resume")
//   down PATH / up PATH      put a finger down on a held control / lift it ("Canvas/Controls/Run")
//   hits 2                   set the objective count (drives the level before objectives exist)
//   axis Vertical 1          set an on-screen axis (or a named input axis: axis "Mouse X" 0.5)
//   aim 30                   aim the water spray 30 degrees above level (negative: below)
//   hold Gas / release Gas   hold or release an on-screen button
//   back                     press and release the device's back key (Escape)
//   quit                     end the run

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace pondrage {

struct ScriptCommand {
    enum class Kind { Wait, Press, Down, Up, Hits, Axis, Aim, Hold, Release, Back, Quit };
    Kind kind = Kind::Wait;
    int line = 0;
    std::string name;    ///< object path, axis or button name
    double number = 0.0; ///< seconds, count, axis value or degrees
};

struct Script {
    std::vector<ScriptCommand> commands;
};

struct ScriptError {
    int line = 0;
    std::string reason;
};

/// The longest script and line the runner reads; a script is typed by hand, a few hundred lines.
inline constexpr std::size_t kMaxScriptBytes = 1024 * 1024;
inline constexpr std::size_t kMaxScriptLineChars = 1000;

/// Parses a whole script; the first bad line stops it with its line number and the reason. A
/// script longer than kMaxScriptBytes, a line longer than kMaxScriptLineChars, or waits of more
/// than a day are refused without reading on.
std::optional<Script> parseScript(std::istream& in, ScriptError& error);

} // namespace pondrage
