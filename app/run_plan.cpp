#include "app/run_plan.h"

#include "app/limits.h"
#include "app/session.h"
#include "engine/core/output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

namespace pondrage {

namespace {

/// Opens a text file the player handed us. Only a regular file is read (a folder, a pipe or a
/// device would give nothing or never end), and only up to `maxBytes`. On failure the reason.
std::optional<std::string> openInput(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                     std::ifstream& in) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) return "it does not exist";
    if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    if (ec) return "its size cannot be read: " + ec.message();
    if (bytes > maxBytes)
        return "it is " + std::to_string(bytes) + " bytes, more than the " +
               std::to_string(maxBytes) + " this game reads";
    in.open(file, std::ios::binary);
    if (!in) return "it cannot be read";
    return std::nullopt;
}

} // namespace

RunMode RunPlan::mode() const {
    if (replay) return RunMode::Replay;
    if (options.bot) return RunMode::Bot;
    if (options.soakFrames > 0) return RunMode::Soak;
    if (script) return RunMode::Script;
    // A picture is taken on the fixed clock at its frame, so a screenshot run never waits for
    // a player.
    if (options.session.window && !options.session.screenshotFrame) return RunMode::Window;
    return RunMode::Idle;
}

bool RunPlan::personPlays() const {
    return options.session.window && !options.bot && !replay && !script;
}

void RunPlan::dropWindow() {
    options.session.window = false;
    options.session.screenshotFrame.reset();
    options.session.framesDir.reset();
}

std::optional<RunPlan> planRun(const PlayOptions& given, std::ostream& err) {
    RunPlan plan;
    PlayOptions& options = plan.options;
    options = given;
    if (!durationOk(options.idleSeconds)) {
        err << "play: --seconds takes a number of seconds from 0 to 86400 (a day of game time), "
               "not "
            << options.idleSeconds << '\n';
        return std::nullopt;
    }
    if (options.windowSeconds && !durationOk(*options.windowSeconds)) {
        err << "play: --seconds takes a number of seconds from 0 to 86400, not "
            << *options.windowSeconds << '\n';
        return std::nullopt;
    }
    if (!Session::isAdSdkMode(options.session.adSdk)) {
        err << "play: --ad-sdk takes ready, slow, no-fill or stuck, not \""
            << excerpt(options.session.adSdk) << "\"\n";
        return std::nullopt;
    }
    if (options.script && (options.bot || options.replay)) {
        err << "play: --script cannot be combined with " << (options.bot ? "--bot" : "--replay")
            << ": each one plays the whole run\n";
        return std::nullopt;
    }
    if (options.script) {
        std::ifstream in;
        if (const auto why = openInput(*options.script, kMaxScriptBytes, in)) {
            err << "play: cannot read script " << options.script->string() << ": " << *why << '\n';
            return std::nullopt;
        }
        ScriptError error;
        plan.script = parseScript(in, error);
        if (!plan.script) {
            err << options.script->string() << ":" << error.line << ": " << error.reason << '\n';
            return std::nullopt;
        }
    }
    // Only a replay, recorded or played, names the content it belongs to: reading every content
    // file for the hash is left to the runs that need it.
    if (options.record || options.replay)
        plan.contentHash = hashContent(options.session.contentDir);
    if (options.replay) {
        std::ifstream in;
        std::string error;
        if (const auto why = openInput(*options.replay, kMaxReplayBytes, in))
            error = *why;
        else
            plan.replay = readReplay(in, error);
        if (!plan.replay) {
            err << "play: replay " << options.replay->string() << " refused: " << error << '\n';
            return std::nullopt;
        }
        const ReplayFile& replay = *plan.replay;
        if (replay.contentHash != plan.contentHash) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "it was recorded with other content (%016llx; this game has %016llx)",
                          static_cast<unsigned long long>(replay.contentHash),
                          static_cast<unsigned long long>(plan.contentHash));
            err << "play: replay " << options.replay->string() << " refused: " << why << '\n';
            return std::nullopt;
        }
        // A replay reproduces its run: same seed, same levels, same first scene.
        options.session.seed = replay.seed;
        options.firstLevel = replay.firstLevel;
        options.lastLevel = replay.lastLevel;
        if (replay.fromFirstScene)
            options.level.reset();
        else if (!options.level)
            options.level = replay.firstLevel;
        // A replay in a window shows its run as it was: on the fixed clock, frame by frame.
        options.session.realClock = false;
    }
    // What the run writes is checked before it plays, so a path it cannot be written to costs
    // no run, and a pipe or a device there never blocks the game at its end.
    if (const auto& picture = options.session.screenshotFrame ? options.session.screenshotFile
                                                              : std::filesystem::path();
        !picture.empty())
        if (const auto why = engine::outputFileProblem(picture)) {
            err << "play: cannot write the picture " << picture.string() << ": " << *why << '\n';
            return std::nullopt;
        }
    if (options.record) {
        if (const auto why = engine::outputFileProblem(*options.record)) {
            err << "play: cannot write the replay file " << options.record->string() << ": " << *why
                << '\n';
            return std::nullopt;
        }
        errno = 0;
        plan.recordFile.open(*options.record, std::ios::out | std::ios::trunc);
        if (!plan.recordFile) {
            const int error = errno ? errno : EIO;
            err << "play: cannot write the replay file " << options.record->string() << ": "
                << std::error_code(error, std::generic_category()).message() << '\n';
            return std::nullopt;
        }
    }
    if (options.audioOut) {
        errno = 0;
        plan.audioFile.open(*options.audioOut, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!plan.audioFile) {
            const int error = errno ? errno : EIO;
            err << "play: cannot write the sound file " << options.audioOut->string() << ": "
                << std::error_code(error, std::generic_category()).message() << '\n';
            return std::nullopt;
        }
        options.session.captureAudio = true;
    }
    if (const auto& dir = options.session.framesDir) {
        std::error_code ec;
        std::filesystem::create_directories(*dir, ec);
        if (!std::filesystem::is_directory(*dir)) {
            err << "play: cannot write frames into " << dir->string() << ": "
                << (ec ? ec.message() : std::string("it is not a folder")) << '\n';
            return std::nullopt;
        }
        // Frames are numbered by the fixed clock, so the same run gives the same pictures.
        options.session.realClock = false;
    }
    return plan;
}

} // namespace pondrage
