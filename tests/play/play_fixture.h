#pragma once
// Whole headless runs in process: each test gets its own data folder for preferences, analytics
// and replay files, so nothing touches the user's real data and runs never see each other's
// progress.

#include "app/play.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace play_test {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

/// One line of the trace: "F<frame> T<game seconds> <channel> <text>".
struct TraceLine {
    long frame = 0;
    double time = 0.0;
    std::string text; ///< channel and text
};

inline std::vector<TraceLine> parseTrace(const std::string& out) {
    std::vector<TraceLine> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind('F', 0) != 0) continue; // the summary line
        std::istringstream words(l);
        std::string f, t;
        words >> f >> t;
        TraceLine line;
        line.frame = std::stol(f.substr(1));
        line.time = std::stod(t.substr(1));
        std::getline(words >> std::ws, line.text);
        lines.push_back(std::move(line));
    }
    return lines;
}

/// The trace with the game-seconds column and the summary line (real time, speed) left out:
/// what two runs of the same input must agree on byte for byte.
inline std::string comparableTrace(const std::string& out) {
    std::string kept;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("summary:", 0) == 0) continue;
        const auto first = l.find(' ');
        const auto second = first == std::string::npos ? first : l.find(' ', first + 1);
        if (first != std::string::npos && l.compare(first + 1, 1, "T") == 0)
            l.erase(first, second == std::string::npos ? std::string::npos : second - first);
        kept += l;
        kept += '\n';
    }
    return kept;
}

/// Index of the first line at or after `from` whose text is `text`, or nullopt.
inline std::optional<std::size_t> findLine(const std::vector<TraceLine>& lines,
                                           const std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].text == text) return i;
    return std::nullopt;
}

inline std::string summaryLine(const std::string& out) {
    const auto at = out.rfind("summary: ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
}

class PlayRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = std::filesystem::temp_directory_path() /
               ("pondrage_play_" + name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path path(const std::string& name) const { return dir_ / name; }

    /// Options for a run with its own preferences and analytics files under `tag`.
    pondrage::PlayOptions options(const std::string& tag = "run") const {
        pondrage::PlayOptions o;
        o.session.prefsFile = path(tag + "_prefs.json");
        o.session.analyticsFile = path(tag + "_analytics.jsonl");
        o.quietUi = true;
        return o;
    }

    static RunResult run(const pondrage::PlayOptions& options) {
        std::ostringstream out, err;
        RunResult r;
        r.status = pondrage::runPlay(options, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    std::filesystem::path writeFile(const std::string& name, const std::string& text) const {
        const auto p = path(name);
        std::ofstream(p) << text;
        return p;
    }

    static std::string readFile(const std::filesystem::path& p) {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
};

} // namespace play_test
