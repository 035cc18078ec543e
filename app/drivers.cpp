/*
 * Picks one driver from the plan's mode and holds the rules by which each one feeds the game and
 * ends. Most inputs go through the shared ControlsFeed, while the frame count, clock and running
 * state come from the Session. The drivers' own cursors and countdowns move only in step(), so
 * each step that returns true must be followed by exactly one frame. The bot and soak drivers also
 * copy their results into the RunReport in finish().
 */
#include "app/drivers.h"

#include "app/limits.h"
#include "app/run_plan.h"
#include "app/session.h"
#include "engine/controls/controls_feed.h"
#include "game/objectives/water_spray.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace pondrage {

namespace {

/// Points the goose's water spray `degrees` above level through its aim axis, as a player's
/// stick would, so the run records and replays.
void aimSpray(engine::Engine& e, engine::ControlsFeed& feed, float degrees) {
    const auto* spray = e.findObjectOfType<game::WaterSpray>();
    if (!spray) {
        e.log().error("aim: there is no water spray to aim here");
        return;
    }
    // Out of reach is a warning, not an end to the run: with a reach of -10 to 60, a request for
    // 75 reports 60 and the axis is still set.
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

} // namespace

std::unique_ptr<RunDriver> makeDriver(const RunPlan& plan, Session& session,
                                      engine::ControlsFeed& feed) {
    const PlayOptions& options = plan.options;
    switch (plan.mode()) {
    case RunMode::Replay:
        // Replay mode needs plan.replay to be filled, and the driver keeps a reference to it, not
        // a copy. The script below is held the same way.
        return std::make_unique<ReplayDriver>(session, feed, *plan.replay);
    case RunMode::Bot: {
        BotSettings settings;
        settings.firstLevel = options.firstLevel;
        settings.lastLevel = options.lastLevel;
        settings.levelSeconds = options.botLevelSeconds;
        settings.fromFirstScene = plan.fromFirstScene();
        return std::make_unique<BotDriver>(session, feed, settings);
    }
    case RunMode::Soak:
        return std::make_unique<SoakDriver>(session, feed, options.soakFrames);
    case RunMode::Script:
        return std::make_unique<ScriptDriver>(session, feed, *plan.script);
    case RunMode::Window:
        return std::make_unique<WindowDriver>(session, options.windowSeconds);
    case RunMode::Idle:
        break;
    }
    // Idle leaves the switch to end here. Two seconds at 1/60 s per frame make 120 frames; a
    // duration framesFor() refuses makes 0, and the first step then ends the run.
    return std::make_unique<IdleDriver>(
        session, framesFor(options.idleSeconds, options.session.frameSeconds));
}

ReplayDriver::ReplayDriver(Session& session, engine::ControlsFeed& feed, const ReplayFile& replay)
    : session_(session), feed_(feed), replay_(replay) {}

bool ReplayDriver::step() {
    // Frames already completed. With replay_.frames at 3, the steps at 0, 1 and 2 go on and the
    // one at 3 ends the run before any input is applied.
    const std::uint64_t done = session_.engine().time().frameCount;
    if (done >= replay_.frames || !session_.running()) return false;
    // Events are stamped with the frame they precede, so after 10 frames those marked 11 are due.
    // The cursor only moves on a match: events must be sorted by frame, as an earlier one left
    // behind would hold up all that follow.
    while (next_ < replay_.events.size() && replay_.events[next_].frame == done + 1)
        feed_.apply(replay_.events[next_++]);
    return true;
}

BotDriver::BotDriver(Session& session, engine::ControlsFeed& feed, const BotSettings& settings)
    : session_(session),
      bot_(session.engine(), feed, settings, session.engine().randomStream("bot")) {}

bool BotDriver::step() {
    // The running test comes first, so the bot is not stepped once the game has quit.
    return session_.running() && bot_.step();
}

void BotDriver::finish(RunReport& report) {
    report.botReason = bot_.report().reason;
    report.botFailed = bot_.report().failed;
}

// Memory counts as settled after a fifth of the run: 600 frames give 120. For 3 frames the integer
// division gives 0, which is raised to 1 so that at least one frame has run before the
// measurement.
SoakDriver::SoakDriver(Session& session, engine::ControlsFeed& feed, std::uint64_t frames)
    : session_(session), sink_(session.engine().log().addSink([this](const engine::LogRecord& r) {
          // Called through the captured `this`, so the sink must be removed before this driver is
          // destroyed. soak_ is declared ahead of sink_ and therefore exists before the first
          // record can arrive.
          if (r.channel == "error") ++soak_.errors;
      })),
      monkey_(session.engine(), feed, session.engine().randomStream("monkey")),
      settleAt_(std::max<std::uint64_t>(1, frames / 5)) {
    soak_.frames = frames;
}

// Covers a driver dropped without finish(), which sets sink_ to 0 once it has removed the sink
// itself. The session must still be alive here.
SoakDriver::~SoakDriver() {
    if (sink_ != 0) session_.engine().log().removeSink(sink_);
}

bool SoakDriver::step() {
    // The frame the game has settled by has just run.
    if (given_ == settleAt_ && !settled_) {
        soak_.settledBytes = residentMemory().first;
        settled_ = true;
    }
    // For 100 frames, steps 1 to 100 give random inputs, step 101 lets go and still returns true
    // so a frame runs with the controls released, and step 102 ends the run.
    if (given_ < soak_.frames) {
        monkey_.step();
        ++given_;
        return true;
    }
    if (finished_) return false;
    monkey_.finish();
    finished_ = true;
    return true;
}

void SoakDriver::finish(RunReport& report) {
    // Removed before the figures are gathered, so errors logged after this point are not counted.
    session_.engine().log().removeSink(sink_);
    sink_ = 0;
    // A soak stopped early (by a signal) tells the frames it ran.
    soak_.frames = given_;
    soak_.actions = monkey_.actions();
    std::tie(soak_.endBytes, soak_.peakBytes) = residentMemory();
    // Stopped before it settled: there is no settled figure to grow from.
    if (!settled_) soak_.settledBytes = soak_.endBytes;
    report.soak = soak_;
}

ScriptDriver::ScriptDriver(Session& session, engine::ControlsFeed& feed, const Script& script)
    : session_(session), feed_(feed), script_(script) {}

bool ScriptDriver::step() {
    // Commands run back to back until a wait leaves frames to play, so those between two waits
    // land in the same frame. A wait of 0.05 s at 1/60 s is 3 frames; a wait of 0 s is none and
    // the loop goes straight on. Commands after the last wait are applied, but no frame follows
    // them.
    while (waitLeft_ == 0) {
        if (next_ == script_.commands.size()) return false;
        const ScriptCommand& c = script_.commands[next_++];
        if (c.kind == ScriptCommand::Kind::Quit) return false;
        if (c.kind == ScriptCommand::Kind::Wait)
            waitLeft_ = framesFor(c.number, session_.options().frameSeconds);
        else
            apply(c);
    }
    if (!session_.running()) return false;
    // Counts the frame about to run, so a wait of 3 returns true three times before the next
    // command is read.
    --waitLeft_;
    return true;
}

void ScriptDriver::apply(const ScriptCommand& c) {
    switch (c.kind) {
    case ScriptCommand::Kind::Press:
        feed_.press(c.name);
        break;
    case ScriptCommand::Kind::Down:
        feed_.down(c.name);
        break;
    case ScriptCommand::Kind::Up:
        feed_.up(c.name);
        break;
    // A developer's shortcut: not an input a player could give, so it is not recorded.
    case ScriptCommand::Kind::Hits:
        // The cast drops the fraction: 2.9 becomes 2.
        game::GameConstants::hitCount = static_cast<int>(c.number);
        break;
    case ScriptCommand::Kind::Axis:
        feed_.setAxis(c.name, static_cast<float>(c.number));
        break;
    case ScriptCommand::Kind::Aim:
        aimSpray(session_.engine(), feed_, static_cast<float>(c.number));
        break;
    case ScriptCommand::Kind::Hold:
        feed_.hold(c.name);
        break;
    case ScriptCommand::Kind::Release:
        feed_.release(c.name);
        break;
    case ScriptCommand::Kind::Back:
        feed_.back();
        break;
    // step() deals with these two itself and does not pass them on.
    case ScriptCommand::Kind::Wait:
    case ScriptCommand::Kind::Quit:
        break;
    }
}

bool WindowDriver::step() {
    // Without seconds_ the clock is not tested. With it, the run ends at the first step at or past
    // the limit, so it can overrun by part of a frame.
    if (seconds_ && session_.engine().time().unscaledTime >= *seconds_) return false;
    return session_.running();
}

bool IdleDriver::step() {
    // A count of 0 or less ends the run before its first frame.
    if (left_ <= 0 || !session_.running()) return false;
    --left_;
    return true;
}

} // namespace pondrage
