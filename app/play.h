#pragma once
// `pondrage play`: runs the game headless, printing the trace.

#include "app/session.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace pondrage {

struct PlayOptions {
    SessionOptions session;
    /// Opens the gameplay scene directly on this level (`activeLevel`); without it the run starts
    /// from the first scene, as the app does.
    std::optional<int> level;
    bool bot = false;
    int firstLevel = 1;
    int lastLevel = 6;
    bool quietUi = false;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> replay;
    /// Where the run's sound goes as a WAV file (mono, 16-bit, 44.1 kHz), mixed on the run's
    /// clock: 1/60 s of samples a frame headless, the same every run.
    std::optional<std::filesystem::path> audioOut;
    /// Game seconds the bot gets for one level before it gives up.
    double botLevelSeconds = 300.0;
    /// Real seconds a run without a script or bot lasts.
    double idleSeconds = 10.0;
    /// Real seconds a player's window stays open (--seconds given with a window); without it,
    /// until it is closed.
    std::optional<double> windowSeconds;
    /// Frames of random inputs from the run's seed (a soak run); 0 for none. A soak run ends with
    /// status 1 when the game wrote an error line or its memory kept growing.
    std::uint64_t soakFrames = 0;
};

/// Exit status: 0 when the run did what was asked (for the bot: every level completed), 1 when
/// a level was not completed or the game could not start, 2 for a bad script or replay file.
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

} // namespace pondrage
