/*
 * Carries one play from its options to an exit status. runPlay() calls start(), then frame() until
 * it returns false, then finish(). start() plans the run and lets begin() build the session, open
 * a scene and make the feed and driver; a failure there yields no runner. Each frame takes the
 * driver's inputs before the session advances. finish() saves what was asked for, quits the engine
 * and gathers losses in report_, which settles the status.
 */
#include "app/play.h"

#include "app/play_runner.h"
#include "app/stop_signal.h"
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render_system.h"
#include "engine/render/window_platform.h"
#include "engine/sdk/analytics.h"
#include "game/state/game_constants.h"

#include <cmath>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>

namespace pondrage {

PlayRunner::PlayRunner(RunPlan plan, std::ostream& out, std::ostream& err)
    : plan_(std::move(plan)), out_(out), err_(err) {}

PlayRunner::~PlayRunner() = default;

// On null, status is 2 when the plan was refused and 1 when the session or scene failed. On
// success it is left untouched, so the caller sets its starting value.
std::unique_ptr<PlayRunner> PlayRunner::start(const PlayOptions& options, std::ostream& out,
                                              std::ostream& err, int& status) {
    std::optional<RunPlan> plan = planRun(options, err);
    if (!plan) {
        status = 2;
        return nullptr;
    }
    std::unique_ptr<PlayRunner> run(new PlayRunner(std::move(*plan), out, err));
    if (!run->begin(status)) return nullptr;
    return run;
}

bool PlayRunner::begin(int& status) {
    // A reference into plan_, so a second pass of the loop sees whatever dropWindow() changed
    // there.
    const PlayOptions& options = plan_.options;
    for (;;) {
        session_ = std::make_unique<Session>(options.session);
        engine::Engine& e = session_->engine();
        // The trace and the outcome watcher are attached before init(), so they are in place for
        // what happens while the game starts.
        trace_ = std::make_unique<engine::StreamSink>(e.log(), out_);
        e.log().setChannelEnabled("ui", !options.quietUi);
        outcome_ = std::make_unique<OutcomeWatcher>(e, report_);
        std::string error;
        if (session_->init(error)) break;
        const bool wantedWindow = options.session.window || options.session.screenshotFrame;
        // Only a missing display is retried, and only when a window or screenshot was wanted;
        // other failures end the run with status 1.
        if (session_->initFailure() == InitFailure::NoDisplay && wantedWindow) {
            // Nothing to show a window on: say so once and play on without one.
            err_ << "play: no window could be opened (" << error.substr(0, error.find('\n'))
                 << "); running headless\n";
            // Torn down in reverse order, because the watcher and the trace were built on the
            // engine that the session owns.
            outcome_.reset();
            trace_.reset();
            session_.reset();
            plan_.dropWindow();
            continue;
        }
        err_ << (session_->initFailure() == InitFailure::NoOpenGL33 ? "play: " : "") << error;
        status = 1;
        return false;
    }
    engine::Engine& e = session_->engine();
    if (plan_.fromFirstScene()) {
        if (!session_->openFirstScene()) {
            err_ << "play: the first scene could not be opened\n";
            status = 1;
            return false;
        }
    } else {
        // Set before the scene is opened. A plan that neither starts at the first scene nor plays
        // levels must have options.level filled, since it is dereferenced here.
        game::GameConstants::activeLevel =
            plan_.playsLevels() ? options.firstLevel : *options.level;
        if (!session_->open("GamePlay")) {
            err_ << "play: the gameplay scene could not be opened\n";
            status = 1;
            return false;
        }
    }

    feed_.emplace(e);
    // Switched on before the driver exists, so no input of the driver's can come ahead of the
    // recording.
    feed_->setRecording(options.record.has_value());
    // In a window the canvases are drawn and, when a person plays, the devices feed the game.
    auto* render = e.service<engine::RenderSystem>();
    // Headless runs skip this block and read no bindings. Problems in the bindings files are
    // logged as warnings and do not stop the run.
    if (render && session_->windowPlatform()) {
        std::vector<std::string> problems;
        engine::readBindings(bindings_, options.session.contentDir / "bindings.txt",
                             engine::userBindingsFile(), engine::deviceInputName, problems);
        for (const std::string& p : problems)
            e.log().warning("bindings: " + p);
        windowPlay_.emplace(e, *render, *session_->windowPlatform(), *feed_, bindings_,
                            plan_.personPlays());
    }
    // Started after loading, so realSeconds leaves out the time spent on setup.
    realStart_ = std::chrono::steady_clock::now();
    // Made last, because it keeps references to the plan, the session and, in most modes, the
    // feed.
    driver_ = makeDriver(plan_, *session_, *feed_);
    return true;
}

bool PlayRunner::frame() {
    // Seen before the driver gives the next frame's inputs: the run ends where it stands.
    if (StopSignals::received() != 0) return false;
    // After finish() there is no driver, and a further call just returns false.
    if (!driver_ || !driver_->step()) return false;
    session_->frame();
    return true;
}

// Call once, after start() has returned a runner: the session and the feed are used without a
// check.
int PlayRunner::finish() {
    const PlayOptions& options = plan_.options;
    engine::Engine& e = session_->engine();
    // Taken first, so writing the files below does not count as playing time.
    report_.realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart_).count();
    report_.gameSeconds = e.time().time;
    // The driver reports and goes while the engine is still up, since it may read the engine in
    // both finish() and its destructor.
    if (driver_) driver_->finish(report_);
    driver_.reset();

    if (options.record) {
        ReplayFile rec;
        rec.contentHash = plan_.contentHash;
        rec.seed = options.session.seed;
        rec.firstLevel = options.firstLevel;
        rec.lastLevel = options.lastLevel;
        rec.fromFirstScene = plan_.fromFirstScene();
        // Completed frames, while inputs are stamped with the frame to come: after 600 frames, an
        // input stamped 601 is left out.
        rec.frames = e.time().frameCount;
        // Inputs given as the run ended (the bot letting go of the pedals) never reached a frame:
        // they had no effect, and a replay has no frame to apply them in.
        for (const engine::InputEvent& input : feed_->recorded())
            if (input.frame <= rec.frames) rec.events.push_back(input);
        writeReplay(plan_.recordFile, rec);
        // Closed before the stream is tested, because buffered data may reach the disk only now
        // and a full disk would otherwise go unnoticed.
        plan_.recordFile.close();
        if (!plan_.recordFile)
            report_.lose("cannot write the replay file " + options.record->string());
    }
    if (options.audioOut) {
        const engine::AudioSystem* audio = session_->audio();
        // Stays empty when there is no audio system; the file is written all the same.
        std::vector<std::int16_t> pcm;
        if (audio) {
            // Samples from -1 to 1 scale to -32767 to 32767, rounded to nearest: 0.5 gives
            // 16383.5, stored as 16384.
            pcm.reserve(audio->captured().size());
            for (float v : audio->captured())
                pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0f)));
        }
        const std::vector<std::uint8_t> wav = engine::wavFile(pcm, engine::kSynthRate);
        plan_.audioFile.write(reinterpret_cast<const char*>(wav.data()),
                              static_cast<std::streamsize>(wav.size()));
        plan_.audioFile.close();
        if (!plan_.audioFile)
            report_.lose("cannot write the sound file " + options.audioOut->string());
    }
    if (options.session.framesDir && !session_->framesError().empty())
        report_.lose("frames could not be written into " + options.session.framesDir->string() +
                     " after " + std::to_string(session_->framesWritten()) + ": " +
                     session_->framesError());
    // Engine time, inputs and sound are read before the quit. Analytics and preferences are asked
    // for failures after it, so a write that fails during the quit is reported too.
    e.quit();
    // Whatever the run was asked to keep and could not: one line naming the file each.
    if (const auto* analytics = e.service<engine::AnalyticsSdk>();
        analytics && analytics->fileFailed() && analytics->file())
        report_.lose("analytics events could not be written to " + analytics->file()->string());
    if (e.service<engine::Prefs>()->lastSaveFailed())
        // A player in a window played on regardless; only runs asked to keep a record fail.
        report_.lose("the preferences could not be saved" +
                         (e.service<engine::Prefs>()->path()
                              ? " to " + e.service<engine::Prefs>()->path()->string()
                              : std::string()),
                     !options.session.window);

    report_.playsLevels = plan_.playsLevels();
    report_.firstLevel = options.firstLevel;
    report_.lastLevel = options.lastLevel;
    // The problem text is filled in even when the picture was written, so it has meaning only with
    // screenshotWritten false. If frame 300 was asked for and the run stopped at 200 without an
    // error, it says the run ended before frame 300.
    if (const auto& at = options.session.screenshotFrame) {
        report_.screenshotRun = true;
        report_.screenshotWritten = session_->screenshotWritten();
        report_.screenshotProblem = session_->screenshotError().empty()
                                        ? "the run ended before frame " + std::to_string(*at)
                                        : session_->screenshotError();
    }
    return report_.finish(out_, err_);
}

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    // A run asked to stop by a signal ends as at a quit, its trace and preferences kept.
    const StopSignals stop;
    // Forgets a signal left from an earlier run in this process, which would make the first
    // frame() return false.
    StopSignals::clear();
    int status = 0;
    const std::unique_ptr<PlayRunner> run = PlayRunner::start(options, out, err, status);
    if (run) {
        // The body is empty because frame() does the work and its result ends the loop.
        while (run->frame()) {
        }
        status = run->finish();
    }
    // Also reached when start() failed. The signal adds this message but does not change the
    // status.
    if (const int signal = StopSignals::received())
        err << "play: stopped by " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
            << "; the run ended as at a quit\n";
    return status;
}

} // namespace pondrage
