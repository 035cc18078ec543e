#pragma once
// One `pondrage play` run from start to report, a frame at a time. `runPlay` drives it in a loop;
// a main loop that is not ours (a browser's, which calls back once per picture) calls `frame()`
// itself and `finish()` when it returns false.
//
//   plan (options checked, inputs read)  ->  session started (headless when no window opens)
//   -> scene opened -> driver made -> frame()... -> finish(): record written, game quit, report

#include "app/drivers.h"
#include "app/run_plan.h"
#include "app/run_report.h"
#include "app/session.h"
#include "app/window_play.h"
#include "engine/base/log.h"
#include "engine/controls/controls_feed.h"
#include "engine/input/bindings.h"

#include <chrono>
#include <iosfwd>
#include <memory>
#include <optional>

namespace pondrage {

class PlayRunner {
public:
    /// Plans and starts the run; null after telling `err` why when it cannot start, with the
    /// exit status in `status` (2 for a bad option or input file, 1 when the game cannot start).
    static std::unique_ptr<PlayRunner> start(const PlayOptions& options, std::ostream& out,
                                             std::ostream& err, int& status);
    ~PlayRunner();
    PlayRunner(const PlayRunner&) = delete;
    PlayRunner& operator=(const PlayRunner&) = delete;

    /// The driver's inputs, then one frame of the game; false once the run is over (no frame
    /// was run).
    bool frame();
    /// Writes the recording, quits the game and tells the report; the exit status. Once, after
    /// `frame()` returned false.
    int finish();

    const RunPlan& plan() const { return plan_; }
    Session& session() { return *session_; }
    engine::ControlsFeed& feed() { return *feed_; }

private:
    PlayRunner(RunPlan plan, std::ostream& out, std::ostream& err);
    /// The session up and the first scene open; false (status set, `err` told) otherwise.
    bool begin(int& status);

    RunPlan plan_;
    std::ostream& out_;
    std::ostream& err_;
    RunReport report_;
    // Made in this order and gone in the reverse: the window lets go of what it held while the
    // feed and the trace are still there.
    std::unique_ptr<Session> session_;
    std::unique_ptr<engine::StreamSink> trace_;
    std::unique_ptr<OutcomeWatcher> outcome_;
    std::optional<engine::ControlsFeed> feed_;
    engine::BindingTable bindings_;
    std::optional<WindowPlay> windowPlay_;
    std::unique_ptr<RunDriver> driver_;
    std::chrono::steady_clock::time_point realStart_{};
};

} // namespace pondrage
