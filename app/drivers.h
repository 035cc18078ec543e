#pragma once
// Who plays a run. Each mode of `pondrage play` is one driver: before every frame the run asks it
// for that frame's inputs (`step()`), and it says when the run is over. The frame itself
// (events, tick, picture, sound) is the session's, the same for every mode:
//
//     while (driver.step()) session.frame();
//     driver.finish(report);
//
// A new way to play (another platform's main loop, a capture of the run) is one more driver.

#include "app/bot.h"
#include "app/monkey.h"
#include "app/replay.h"
#include "app/run_report.h"
#include "app/script.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace pondrage {

class Session;
struct RunPlan;

class RunDriver {
public:
    virtual ~RunDriver() = default;
    /// Gives the game its inputs for the next frame; false when the run is over (no frame
    /// follows, and step is not asked again). Drivers that end with the game check
    /// `Session::running()` here.
    virtual bool step() = 0;
    /// After the last frame, before the game quits: what the mode adds to the report.
    virtual void finish(RunReport&) {}
};

/// The plan's driver, playing through `feed`. `plan`, `session` and `feed` outlive it.
std::unique_ptr<RunDriver> makeDriver(const RunPlan& plan, Session& session,
                                      engine::ControlsFeed& feed);

/// A recorded run's inputs, each before the frame it was given in, for as many frames as it had.
class ReplayDriver : public RunDriver {
public:
    ReplayDriver(Session& session, engine::ControlsFeed& feed, const ReplayFile& replay);
    bool step() override;

private:
    Session& session_;
    engine::ControlsFeed& feed_;
    const ReplayFile& replay_;
    std::size_t next_ = 0;
};

/// The bot plays the levels until it has played them all or given up.
class BotDriver : public RunDriver {
public:
    BotDriver(Session& session, engine::ControlsFeed& feed, const BotSettings& settings);
    bool step() override;
    void finish(RunReport& report) override;

private:
    Session& session_;
    Bot bot_;
};

/// Random inputs for a number of frames, then one frame for the monkey to let go. It plays on
/// through the game quitting (the monkey finds the exit too), so a soak always runs its length.
class SoakDriver : public RunDriver {
public:
    SoakDriver(Session& session, engine::ControlsFeed& feed, std::uint64_t frames);
    ~SoakDriver() override;
    bool step() override;
    void finish(RunReport& report) override;

private:
    Session& session_;
    SoakReport soak_;
    int sink_ = 0;
    Monkey monkey_;
    std::uint64_t given_ = 0; ///< frames the monkey gave inputs for
    std::uint64_t settleAt_;
    bool settled_ = false;
    bool finished_ = false;
};

/// A play script's commands in order; a wait runs its frames, the end or "quit" ends the run.
class ScriptDriver : public RunDriver {
public:
    ScriptDriver(Session& session, engine::ControlsFeed& feed, const Script& script);
    bool step() override;

private:
    void apply(const ScriptCommand& command);

    Session& session_;
    engine::ControlsFeed& feed_;
    const Script& script_;
    std::size_t next_ = 0;
    long waitLeft_ = 0;
};

/// A player's window: frames until it is closed or the game quits, or for `seconds` of the
/// engine's real clock when given.
class WindowDriver : public RunDriver {
public:
    WindowDriver(Session& session, std::optional<double> seconds)
        : session_(session), seconds_(seconds) {}
    bool step() override;

private:
    Session& session_;
    std::optional<double> seconds_;
};

/// Nobody plays: the game runs a number of frames on its own.
class IdleDriver : public RunDriver {
public:
    IdleDriver(Session& session, long frames) : session_(session), left_(frames) {}
    bool step() override;

private:
    Session& session_;
    long left_;
};

} // namespace pondrage
