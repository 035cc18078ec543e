#pragma once
// SIGTERM and SIGINT end a run as a quit does. The handler only notes the signal (nothing else is
// safe inside one); the run sees it before its next frame and ends as at a normal quit (the
// recording written, the preferences saved, the trace and the summary flushed), and the process
// then ends by that same signal, as whoever sent it expects. A second signal while the run
// finishes ends the process at once.

namespace pondrage {

/// Catches the stop signals while it lives; the handlers before it come back after.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// The stop signal received since the last `clear()`, or 0.
    static int received();
    static void clear();
    /// Ends the process by `signal` with its default action (after the run has finished).
    [[noreturn]] static void endProcess(int signal);
};

} // namespace pondrage
