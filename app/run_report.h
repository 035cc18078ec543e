#pragma once
// What a run did, gathered as it goes and told once at its end: the summary line (levels played),
// the soak line, the outputs the run was asked to keep and lost, and from all of it the exit
// status.

#include "engine/core/events.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace pondrage {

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

struct RunReport {
    /// Levels to be completed for status 0, in runs that play levels (bot, replay).
    bool playsLevels = false;
    int firstLevel = 1;
    int lastLevel = 1;
    /// As the level play controller announced them.
    std::vector<int> completed;
    std::vector<int> failed;
    /// Why the bot stopped early ("" when it did not); the levels it gave up on count as failed.
    std::string botReason;
    std::vector<int> botFailed;
    double gameSeconds = 0.0;
    double realSeconds = 0.0;
    std::optional<SoakReport> soak;
    /// A screenshot run: its status is whether the picture was written; else why not.
    bool screenshotRun = false;
    bool screenshotWritten = false;
    std::string screenshotProblem;
    /// One line each for what the run could not keep (a file named); `lostOutput` when any of
    /// them fails the run.
    std::vector<std::string> problems;
    bool lostOutput = false;

    /// Notes an output the run could not keep; `fails` when that fails the run.
    void lose(std::string line, bool fails = true);
    /// Writes the summary and soak lines to `out`, the problems to `err`, flushes `out` and gives
    /// the exit status: 0 when the run did what was asked (every level completed, the picture
    /// written, a clean soak), 1 otherwise, and 1 whenever an output was lost.
    int finish(std::ostream& out, std::ostream& err);
};

/// Lists the outcome of each level as the level play controller announces it, into a report.
class OutcomeWatcher {
public:
    OutcomeWatcher(engine::Engine& engine, RunReport& report);
    OutcomeWatcher(const OutcomeWatcher&) = delete;
    OutcomeWatcher& operator=(const OutcomeWatcher&) = delete;

private:
    engine::EventHub::Subscription subscription_;
};

/// Resident memory of this process now and at its peak, in bytes (0 where /proc cannot tell).
std::pair<std::uint64_t, std::uint64_t> residentMemory();

} // namespace pondrage
