#pragma once
// What a `pondrage play` run will do, settled before anything starts: the options checked once,
// the script and replay read and verified, the recording opened, and the one mode the run plays
// in. A plan that cannot be made costs no run: the player hears why and the exit status is 2.

#include "app/play.h"
#include "app/replay.h"
#include "app/script.h"

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <optional>

namespace pondrage {

/// Who gives the run its inputs, one frame at a time. Exactly one per run, picked in this order
/// of precedence.
enum class RunMode {
    Replay, ///< a recorded run, frame by frame
    Bot,    ///< the bot plays the levels
    Soak,   ///< random inputs from the seed
    Script, ///< a play script's commands
    Window, ///< a player in the window, until it is closed
    Idle,   ///< nobody: the game runs for `idleSeconds`
};

struct RunPlan {
    /// The options as the run plays them: a replay's seed, levels and first scene in place.
    PlayOptions options;
    std::optional<Script> script;
    std::optional<ReplayFile> replay;
    /// Of the content folder, written into recordings and checked against replays (0 in a run
    /// that does neither).
    std::uint64_t contentHash = 0;
    /// Open (and empty) when the run records.
    std::ofstream recordFile;
    /// Open (and empty) when the run writes its sound.
    std::ofstream audioFile;

    RunMode mode() const;
    /// The run plays levels to an outcome (bot, replay) and prints the summary line.
    bool playsLevels() const { return mode() == RunMode::Bot || mode() == RunMode::Replay; }
    /// Starts from the scene table's first scene rather than straight in a level.
    bool fromFirstScene() const { return !options.level.has_value(); }
    /// A person plays with the devices (not the bot, a replay or a script).
    bool personPlays() const;
    /// The same run without a window (none could be opened): headless, and no picture to take.
    void dropWindow();
};

/// Checks `options` and makes the plan; nullopt after telling `err` why (exit status 2).
std::optional<RunPlan> planRun(const PlayOptions& options, std::ostream& err);

} // namespace pondrage
