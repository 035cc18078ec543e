/*
 * Gathers what a run did into a report and ends it with lines on two streams and one exit status.
 * Outcome events append level numbers through a subscription, and lose records outputs that went
 * missing. finish then reads the report at the end, and a screenshot run returns from it before
 * the soak and summary lines. The memory reader stands apart and yields bytes, the unit the soak
 * line divides down to MiB.
 */
#include "app/run_report.h"

#include "engine/core/engine.h"
#include "game/level/level_outcome.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string_view>

namespace pondrage {

namespace {

// Keeps the order and any repeats of its input: {3, 1, 3} gives "3,1,3".
std::string joinLevels(const std::vector<int>& levels) {
    if (levels.empty()) return "none";
    std::string out;
    for (int l : levels)
        out += (out.empty() ? "" : ",") + std::to_string(l);
    return out;
}

// Order and extra levels do not matter: {5, 3, 4} covers 3 to 5. A range with first above last is
// empty and counts as covered.
bool containsAll(const std::vector<int>& have, int first, int last) {
    for (int l = first; l <= last; ++l)
        if (std::find(have.begin(), have.end(), l) == have.end()) return false;
    return true;
}

} // namespace

std::pair<std::uint64_t, std::uint64_t> residentMemory() {
    std::ifstream status("/proc/self/status");
    std::uint64_t now = 0, peak = 0;
    for (std::string line; std::getline(status, line);) {
        // rfind with position 0 tests only the start of the line. strtoull skips the blanks after
        // the key and stops at the unit, so "VmRSS:  2048 kB" becomes 2097152 bytes. A key that
        // never appears leaves its 0.
        const auto kb = [&](std::string_view key, std::uint64_t& out) {
            if (line.rfind(key, 0) == 0)
                out = std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
        };
        kb("VmRSS:", now);
        kb("VmHWM:", peak);
    }
    return {now, peak};
}

// The handler holds the report by reference, so the report must outlive this watcher's
// subscription. Any result other than Completed is listed as failed.
OutcomeWatcher::OutcomeWatcher(engine::Engine& e, RunReport& report)
    : subscription_(
          e.events().subscribe<game::LevelOutcome>([&report](const game::LevelOutcome& o) {
              (o.result == game::LevelOutcome::Result::Completed ? report.completed : report.failed)
                  .push_back(o.level);
          })) {}

// Once set, lostOutput stays set: a later loss with fails false cannot clear it.
void RunReport::lose(std::string line, bool fails) {
    problems.push_back(std::move(line));
    lostOutput = lostOutput || fails;
}

int RunReport::finish(std::ostream& out, std::ostream& err) {
    for (const std::string& line : problems)
        err << "play: " << line << '\n';
    if (screenshotRun) {
        if (!screenshotWritten) {
            err << "play: " << screenshotProblem << '\n';
            return 1;
        }
        out.flush();
        return 0;
    }
    int status = 0;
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
        // A level that both the game and the bot report as failed is listed once: {2} and {2, 3}
        // print as "2,3".
        std::vector<int> allFailed = failed;
        for (int l : botFailed)
            if (std::find(allFailed.begin(), allFailed.end(), l) == allFailed.end())
                allFailed.push_back(l);
        char summary[256];
        std::snprintf(
            summary, sizeof summary,
            "summary: completed %s; failed %s; game seconds %.1f; real seconds %.1f; speed %.0fx",
            joinLevels(completed).c_str(), joinLevels(allFailed).c_str(), gameSeconds, realSeconds,
            realSeconds > 0 ? gameSeconds / realSeconds : 0.0);
        out << summary << '\n';
        if (!botReason.empty()) err << "play: " << botReason << '\n';
        status = containsAll(completed, firstLevel, lastLevel) ? 0 : 1;
    }
    // Buffered text may fail only when it is pushed out, so the flush has to come before the
    // stream is tested.
    out.flush();
    if (!out) {
        err << "play: the trace could not be written to standard output\n";
        lostOutput = true;
    }
    return lostOutput ? std::max(status, 1) : status;
}

} // namespace pondrage
