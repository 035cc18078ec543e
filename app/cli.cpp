#include "app/cli.h"

#include "app/play.h"
#include "app/validate.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>

namespace pondrage {

namespace {

/// "A-B" or "N" into a level range within 1..15.
bool parseLevelRange(const std::string& text, int& first, int& last) {
    auto number = [](std::string_view s, int& out) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    };
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        if (!number(text, first)) return false;
        last = first;
    } else if (!number(std::string_view(text).substr(0, dash), first) ||
               !number(std::string_view(text).substr(dash + 1), last)) {
        return false;
    }
    return first >= 1 && last >= first && last <= 15;
}

} // namespace

int runCli(int argc, char** argv) {
    CLI::App app{"Pond Rage: steer a goose through a small town and wreck everything you see."};
    app.set_version_flag("--version", std::string("pondrage ") + PONDRAGE_VERSION);
    app.require_subcommand(0, 1);

    PlayOptions play;
    std::string levels = "1-6";
    std::string prefs, analytics, script, record, replay;
    bool headless = false;
    CLI::App* playCmd =
        app.add_subcommand("play", "Play the game (headless: prints the trace of the run)");
    playCmd->add_flag("--headless", headless,
                      "Run without a window, on the deterministic headless clock");
    playCmd->add_option("--level", play.level, "Open the gameplay scene on this level")
        ->check(CLI::Range(1, 15));
    playCmd->add_flag("--bot", play.bot, "A bot plays the levels through the game's own buttons");
    playCmd->add_option("--levels", levels, "Levels the bot plays, A-B (default 1-6)");
    playCmd->add_option("--seed", play.session.seed, "Seed of the run's random generator");
    playCmd->add_option("--prefs", prefs,
                        "Preference file (default: in the user's data directory)");
    playCmd->add_option("--analytics-file", analytics,
                        "Where analytics events are appended as JSON lines");
    playCmd->add_flag("--offline", play.session.offline, "Run as if the internet were unreachable");
    playCmd->add_flag("--quiet-ui", play.quietUi, "Leave the ui channel out of the trace");
    playCmd->add_option("--script", script, "Scripted input, one command a line (see README)");
    playCmd->add_option("--record", record, "Write every control input to this file");
    playCmd->add_option("--replay", replay, "Play back a recorded input file instead of the bot");
    playCmd->add_option("--seconds", play.idleSeconds,
                        "How long a run without script or bot lasts");

    std::string contentDir = PONDRAGE_CONTENT_DIR;
    CLI::App* validateCmd = app.add_subcommand("validate", "Check every scene file and reference");
    validateCmd->add_option("content", contentDir, "Content folder (default: the game's own)");

    CLI11_PARSE(app, argc, argv);

    if (playCmd->parsed()) {
        if (!parseLevelRange(levels, play.firstLevel, play.lastLevel)) {
            std::cerr << "play: --levels takes A-B with 1 <= A <= B <= 15, not \"" << levels
                      << "\"\n";
            return 2;
        }
        if (!headless) std::cerr << "play: the windowed build is not there yet; running headless\n";
        if (!prefs.empty()) play.session.prefsFile = prefs;
        if (!analytics.empty()) play.session.analyticsFile = analytics;
        if (!script.empty()) play.script = script;
        if (!record.empty()) play.record = record;
        if (!replay.empty()) play.replay = replay;
        std::ios::sync_with_stdio(false);
        return runPlay(play, std::cout, std::cerr);
    }
    if (validateCmd->parsed()) return runValidate(contentDir, std::cout);
    std::cout << app.help();
    return 0;
}

} // namespace pondrage
