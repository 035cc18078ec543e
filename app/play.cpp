#include "app/play.h"

#include "app/bot.h"
#include "app/controls_feed.h"
#include "app/limits.h"
#include "app/monkey.h"
#include "app/replay.h"
#include "app/script.h"
#include "app/window_play.h"
#include "engine/render/render_system.h"
#include "engine/sdk/analytics.h"
#include "game/level/level_outcome.h"
#include "game/objectives/water_spray.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <tuple>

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

/// Points the goose's water spray `degrees` above level through its aim axis, as a player's
/// stick would, so the run records and replays.
void aimSpray(engine::Engine& e, ControlsFeed& feed, float degrees) {
    const auto* spray = e.findObjectOfType<game::WaterSpray>();
    if (!spray) {
        e.log().error("aim: there is no water spray to aim here");
        return;
    }
    if (degrees < spray->lowestPitch() || degrees > spray->highestPitch()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "aim: the nozzle reaches from %g to %g degrees; aiming at %g instead",
                      spray->lowestPitch(), spray->highestPitch(),
                      std::clamp(degrees, spray->lowestPitch(), spray->highestPitch()));
        e.log().warning(line);
    }
    feed.setAxis(spray->aimAxis, spray->aimFor(degrees));
}

void runScript(Session& s, ControlsFeed& feed, const Script& script) {
    for (const ScriptCommand& c : script.commands) {
        switch (c.kind) {
        case ScriptCommand::Kind::Wait:
            for (long i = framesFor(c.number, s.options().frameSeconds); i > 0; --i) {
                if (!s.running()) return;
                s.frame();
            }
            break;
        case ScriptCommand::Kind::Press:
            feed.press(c.name);
            break;
        case ScriptCommand::Kind::Down:
            feed.down(c.name);
            break;
        case ScriptCommand::Kind::Up:
            feed.up(c.name);
            break;
        // A developer's shortcut: not an input a player could give, so it is not recorded.
        case ScriptCommand::Kind::Hits:
            game::GameConstants::hitCount = static_cast<int>(c.number);
            break;
        case ScriptCommand::Kind::Axis:
            feed.setAxis(c.name, static_cast<float>(c.number));
            break;
        case ScriptCommand::Kind::Aim:
            aimSpray(s.engine(), feed, static_cast<float>(c.number));
            break;
        case ScriptCommand::Kind::Hold:
            feed.hold(c.name);
            break;
        case ScriptCommand::Kind::Release:
            feed.release(c.name);
            break;
        case ScriptCommand::Kind::Back:
            feed.back();
            break;
        case ScriptCommand::Kind::Quit:
            return;
        }
    }
}

/// Resident memory of this process now and at its peak, in bytes (0 where /proc cannot tell).
std::pair<std::uint64_t, std::uint64_t> residentMemory() {
    std::ifstream status("/proc/self/status");
    std::uint64_t now = 0, peak = 0;
    for (std::string line; std::getline(status, line);) {
        const auto kb = [&](std::string_view key, std::uint64_t& out) {
            if (line.rfind(key, 0) == 0)
                out = std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
        };
        kb("VmRSS:", now);
        kb("VmHWM:", peak);
    }
    return {now, peak};
}

struct SoakReport {
    std::uint64_t frames = 0;
    std::uint64_t actions = 0;
    std::uint64_t errors = 0;
    std::uint64_t settledBytes = 0; ///< resident memory a fifth of the way in
    std::uint64_t endBytes = 0;
    std::uint64_t peakBytes = 0;
    /// Memory that kept growing after the game settled: a leak the sanitizer cannot see (things
    /// still owned, never freed). Growth within a fifth plus 16 MiB is allocator noise.
    bool memoryGrew() const { return endBytes > settledBytes + settledBytes / 5 + (16u << 20); }
};

SoakReport runSoak(Session& s, ControlsFeed& feed, std::uint64_t frames) {
    engine::Engine& e = s.engine();
    SoakReport report;
    const int sink = e.log().addSink([&](const engine::LogRecord& r) {
        if (r.channel == "error") ++report.errors;
    });
    Monkey monkey(e, feed, e.randomStream("monkey"));
    for (std::uint64_t f = 1; f <= frames; ++f) {
        monkey.step();
        s.frame();
        if (f == std::max<std::uint64_t>(1, frames / 5))
            report.settledBytes = residentMemory().first;
    }
    monkey.finish();
    s.frame();
    e.log().removeSink(sink);
    report.frames = frames;
    report.actions = monkey.actions();
    std::tie(report.endBytes, report.peakBytes) = residentMemory();
    return report;
}

/// The outcome of each level, as the level play controller announces it.
class OutcomeWatcher {
public:
    explicit OutcomeWatcher(engine::Engine& e)
        : subscription_(
              e.events().subscribe<game::LevelOutcome>([this](const game::LevelOutcome& o) {
                  (o.result == game::LevelOutcome::Result::Completed ? completed : failed)
                      .push_back(o.level);
              })) {}
    OutcomeWatcher(const OutcomeWatcher&) = delete;
    OutcomeWatcher& operator=(const OutcomeWatcher&) = delete;

    std::vector<int> completed;
    std::vector<int> failed;

private:
    engine::EventHub::Subscription subscription_;
};

std::string joinLevels(const std::vector<int>& levels) {
    if (levels.empty()) return "none";
    std::string out;
    for (int l : levels)
        out += (out.empty() ? "" : ",") + std::to_string(l);
    return out;
}

bool containsAll(const std::vector<int>& have, int first, int last) {
    for (int l = first; l <= last; ++l)
        if (std::find(have.begin(), have.end(), l) == have.end()) return false;
    return true;
}

} // namespace

int runPlay(const PlayOptions& given, std::ostream& out, std::ostream& err) {
    PlayOptions options = given;
    if (!durationOk(options.idleSeconds)) {
        err << "play: --seconds takes a number of seconds from 0 to 86400 (a day of game time), "
               "not "
            << options.idleSeconds << '\n';
        return 2;
    }
    if (options.script && (options.bot || options.replay)) {
        err << "play: --script cannot be combined with " << (options.bot ? "--bot" : "--replay")
            << ": each one plays the whole run\n";
        return 2;
    }
    std::optional<Script> script;
    if (options.script) {
        std::ifstream in;
        if (const auto why = openInput(*options.script, kMaxScriptBytes, in)) {
            err << "play: cannot read script " << options.script->string() << ": " << *why << '\n';
            return 2;
        }
        ScriptError error;
        script = parseScript(in, error);
        if (!script) {
            err << options.script->string() << ":" << error.line << ": " << error.reason << '\n';
            return 2;
        }
    }
    const std::uint64_t contentHash = hashContent(options.session.contentDir);
    std::optional<ReplayFile> replay;
    if (options.replay) {
        std::ifstream in;
        std::string error;
        if (const auto why = openInput(*options.replay, kMaxReplayBytes, in))
            error = *why;
        else
            replay = readReplay(in, error);
        if (!replay) {
            err << "play: replay " << options.replay->string() << " refused: " << error << '\n';
            return 2;
        }
        if (replay->contentHash != contentHash) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "it was recorded with other content (%016llx; this game has %016llx)",
                          static_cast<unsigned long long>(replay->contentHash),
                          static_cast<unsigned long long>(contentHash));
            err << "play: replay " << options.replay->string() << " refused: " << why << '\n';
            return 2;
        }
        // A replay reproduces its run: same seed, same levels, same first scene.
        options.session.seed = replay->seed;
        options.firstLevel = replay->firstLevel;
        options.lastLevel = replay->lastLevel;
        if (replay->fromFirstScene)
            options.level.reset();
        else if (!options.level)
            options.level = replay->firstLevel;
    }
    // The recording is opened before the run, so a path it cannot be written to costs no run.
    std::ofstream recordFile;
    if (options.record) {
        errno = 0;
        recordFile.open(*options.record, std::ios::out | std::ios::trunc);
        if (!recordFile) {
            const int error = errno ? errno : EIO;
            err << "play: cannot write the replay file " << options.record->string() << ": "
                << std::error_code(error, std::generic_category()).message() << '\n';
            return 2;
        }
    }
    const bool playsLevels = options.bot || replay;
    // A replay in a window shows its run as it was: on the fixed clock, frame by frame.
    if (replay) options.session.realClock = false;

    Session session(options.session);
    engine::Engine& e = session.engine();
    engine::StreamSink trace(e.log(), out);
    e.log().setChannelEnabled("ui", !options.quietUi);
    OutcomeWatcher outcome(e);
    std::string error;
    if (!session.init(error)) {
        if (session.initFailure() == InitFailure::NoDisplay) {
            // Nothing to show a window on: say so once and play on without one.
            err << "play: no window could be opened (" << error.substr(0, error.find('\n'))
                << "); running headless\n";
            PlayOptions headless = given;
            headless.session.window = false;
            headless.session.screenshotFrame.reset();
            return runPlay(headless, out, err);
        }
        err << (session.initFailure() == InitFailure::NoOpenGL33 ? "play: " : "") << error;
        return 1;
    }
    const bool fromFirstScene = !options.level.has_value();
    if (fromFirstScene) {
        if (!session.openFirstScene()) {
            err << "play: the first scene could not be opened\n";
            return 1;
        }
    } else {
        game::GameConstants::activeLevel = playsLevels ? options.firstLevel : *options.level;
        if (!session.open("GamePlay")) {
            err << "play: the gameplay scene could not be opened\n";
            return 1;
        }
    }

    ControlsFeed feed(e);
    feed.setRecording(options.record.has_value());
    // In a window the canvases are drawn and, when a person plays, the devices feed the game.
    engine::BindingTable bindings;
    std::optional<WindowPlay> windowPlay;
    auto* render = e.subsystem<engine::RenderSystem>();
    if (render && session.windowPlatform()) {
        std::vector<std::string> problems;
        bindings.readFile(options.session.contentDir / "bindings.txt", problems);
        if (const auto mine = engine::userBindingsFile(); !mine.empty())
            bindings.readFile(mine, problems);
        for (const std::string& p : problems)
            e.log().warning("bindings: " + p);
        const bool person = options.session.window && !options.bot && !replay && !script;
        windowPlay.emplace(e, *render, *session.windowPlatform(), feed, bindings, person);
    }
    const auto realStart = std::chrono::steady_clock::now();
    std::string reason;
    std::vector<int> botFailed;
    std::optional<SoakReport> soak;
    if (replay) {
        std::size_t next = 0;
        while (e.time().frameCount < replay->frames && session.running()) {
            const std::uint64_t frame = e.time().frameCount + 1;
            while (next < replay->events.size() && replay->events[next].frame == frame)
                feed.apply(replay->events[next++]);
            session.frame();
        }
    } else if (options.bot) {
        BotSettings settings;
        settings.firstLevel = options.firstLevel;
        settings.lastLevel = options.lastLevel;
        settings.levelSeconds = options.botLevelSeconds;
        settings.fromFirstScene = fromFirstScene;
        Bot bot(e, feed, settings, e.randomStream("bot"));
        while (session.running() && bot.step())
            session.frame();
        reason = bot.report().reason;
        botFailed = bot.report().failed;
    } else if (options.soakFrames > 0) {
        soak = runSoak(session, feed, options.soakFrames);
    } else if (script) {
        runScript(session, feed, *script);
    } else if (options.session.window && !options.session.screenshotFrame) {
        // A player's window stays until it is closed.
        while (session.running())
            session.frame();
    } else {
        for (long i = framesFor(options.idleSeconds, options.session.frameSeconds);
             i > 0 && session.running(); --i)
            session.frame();
    }
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const double gameSeconds = e.time().time;
    bool lostOutput = false;

    if (options.record) {
        ReplayFile rec;
        rec.contentHash = contentHash;
        rec.seed = options.session.seed;
        rec.firstLevel = options.firstLevel;
        rec.lastLevel = options.lastLevel;
        rec.fromFirstScene = fromFirstScene;
        rec.frames = e.time().frameCount;
        // Inputs given as the run ended (the bot letting go of the pedals) never reached a frame:
        // they had no effect, and a replay has no frame to apply them in.
        for (const InputEvent& input : feed.recorded())
            if (input.frame <= rec.frames) rec.events.push_back(input);
        writeReplay(recordFile, rec);
        recordFile.close();
        if (!recordFile) {
            err << "play: cannot write the replay file " << options.record->string() << '\n';
            lostOutput = true;
        }
    }
    e.quit();
    // Whatever the run was asked to keep and could not: one line naming the file each.
    if (const auto* analytics = e.subsystem<engine::AnalyticsSdk>();
        analytics && analytics->fileFailed() && analytics->file()) {
        err << "play: analytics events could not be written to " << analytics->file()->string()
            << '\n';
        lostOutput = true;
    }
    if (e.prefs().lastSaveFailed()) {
        err << "play: the preferences could not be saved"
            << (e.prefs().path() ? " to " + e.prefs().path()->string() : std::string()) << '\n';
        // A player in a window played on regardless; only runs asked to keep a record fail.
        if (!options.session.window) lostOutput = true;
    }

    int status = 0;
    if (options.session.screenshotFrame) {
        if (!session.screenshotWritten()) {
            err << "play: "
                << (session.screenshotError().empty()
                        ? "the run ended before frame " +
                              std::to_string(*options.session.screenshotFrame)
                        : session.screenshotError())
                << '\n';
            return 1;
        }
        out.flush();
        return 0;
    }
    if (soak) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "soak: %llu frames, %llu inputs, %llu error lines; memory %.1f MiB settled, "
                      "%.1f MiB at the end, %.1f MiB at the peak",
                      static_cast<unsigned long long>(soak->frames),
                      static_cast<unsigned long long>(soak->actions),
                      static_cast<unsigned long long>(soak->errors), soak->settledBytes / 1048576.0,
                      soak->endBytes / 1048576.0, soak->peakBytes / 1048576.0);
        out << line << '\n';
        if (soak->errors > 0) {
            err << "play: the soak run wrote " << soak->errors << " error lines\n";
            status = 1;
        }
        if (soak->memoryGrew()) {
            err << "play: memory kept growing during the soak run\n";
            status = 1;
        }
    }
    if (playsLevels) {
        std::vector<int> failed = outcome.failed;
        for (int l : botFailed)
            if (std::find(failed.begin(), failed.end(), l) == failed.end()) failed.push_back(l);
        char summary[256];
        std::snprintf(
            summary, sizeof summary,
            "summary: completed %s; failed %s; game seconds %.1f; real seconds %.1f; speed %.0fx",
            joinLevels(outcome.completed).c_str(), joinLevels(failed).c_str(), gameSeconds,
            realSeconds, realSeconds > 0 ? gameSeconds / realSeconds : 0.0);
        out << summary << '\n';
        if (!reason.empty()) err << "play: " << reason << '\n';
        status = containsAll(outcome.completed, options.firstLevel, options.lastLevel) ? 0 : 1;
    }
    out.flush();
    if (!out) {
        err << "play: the trace could not be written to standard output\n";
        lostOutput = true;
    }
    return lostOutput ? std::max(status, 1) : status;
}

} // namespace pondrage
