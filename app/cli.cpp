/*
 * Turns the command line into one run of the game or one check of its content. The options are
 * declared with their defaults first, then the parse fills local variables and a few fields of the
 * play options directly. After it, the small parse helpers turn the text values into numbers and
 * the combinations of options are checked, each mistake ending with a message and status 2. Only
 * when every check has passed does control go to runPlay, whose status is returned unless a signal
 * stopped the run. The validate command takes a shorter path, and with no command the help is
 * printed.
 */
#include "app/cli.h"

#include "app/limits.h"
#include "app/play.h"
#include "app/session.h"
#include "app/stop_signal.h"
#include "app/validate.h"
#include "engine/base/charconv.h"
#include "engine/render/window.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <iostream>

namespace pondrage {

namespace {

/// A seed is a whole number that fits 64 bits, written in digits ("-1" is not 2^64-1).
bool parseSeed(const std::string& text, std::uint64_t& seed) {
    // The first character must be a digit, so empty text, a sign or a leading space is refused
    // before any conversion.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // Both tests are needed: "12x" converts to 12 but stops at the x, and 18446744073709551616 is
    // all digits but out of range. After "12x" the caller's seed already holds 12, so it must not
    // be used when the answer is false.
    return ec == std::errc() && p == text.data() + text.size();
}

bool parseSeconds(const std::string& text, double& seconds) {
    const auto [p, ec] = engine::floatFromChars(text.data(), text.data() + text.size(), seconds);
    // The order matters: durationOk looks at the number only once the whole text has been read as
    // one, so "10s" fails on its leftover letter before the range is asked about.
    return !text.empty() && ec == std::errc() && p == text.data() + text.size() &&
           durationOk(seconds);
}

/// "WxH" into a window size.
bool parseWindowSize(const std::string& text, int& width, int& height) {
    // The split is at the first small x, so "1280x720" gives 1280 and 720. In "1280x720x2" the
    // second part is "720x2", which is refused for the text left after its number.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto number = [](std::string_view s, int& out) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // A minus sign is accepted by from_chars for an int, so the lower bound is also what turns
        // negative sizes away.
        return ec == std::errc() && p == s.data() + s.size() && out >= 16 && out <= 8192;
    };
    // The width is stored before the height is looked at: "1280x9000" fails with width already
    // changed, so a caller has to give up on false.
    return number(std::string_view(text).substr(0, x), width) &&
           number(std::string_view(text).substr(x + 1), height);
}

} // namespace

int runCli(int argc, char** argv) {
    CLI::App app{"Pond Rage: steer a goose through a small town and wreck everything you see."};
    app.set_version_flag("--version", std::string("pondrage ") + PONDRAGE_VERSION);
    // Having no subcommand is allowed, which is how a bare call gets as far as the help text at
    // the end.
    app.require_subcommand(0, 1);

    // The parser keeps references to these variables and writes through them, so they have to
    // outlive the parse.
    PlayOptions play;
    // Values kept as text go through the checks below even when the option is not given, so each
    // default here must itself pass them.
    std::string level = "1";
    std::string levels = "1-6";
    std::string seed = "1";
    std::string seconds = "10";
    std::string prefs, analytics, script, record, replay;
    std::string playContent = PONDRAGE_CONTENT_DIR;
    bool headless = false;
    CLI::App* playCmd =
        app.add_subcommand("play", "Play the game (headless: prints the trace of the run)");
    playCmd->add_flag("--headless", headless,
                      "Run without a window, on the deterministic headless clock");
    // The option handles are kept for their count, the only way to tell a typed value from an
    // equal default.
    CLI::Option* levelOpt =
        playCmd->add_option("--level", level,
                            "Open the gameplay scene on this level (" + levelRangeWords() +
                                "; without it the run starts from the first scene)");
    CLI::Option* botOpt = playCmd->add_flag(
        "--bot", play.bot, "A bot plays the levels through the game's own buttons");
    CLI::Option* levelsOpt =
        playCmd->add_option("--levels", levels, "Levels the bot plays, A-B (default 1-6)");
    playCmd->add_option("--seed", seed, "Seed of the run's random generator (0 to 2^64-1)");
    playCmd->add_option("--prefs", prefs,
                        "Preference file (default: in the user's data directory)");
    playCmd->add_option("--analytics-file", analytics,
                        "Where analytics events are appended as JSON lines (default: beside the "
                        "preference file)");
    playCmd->add_flag("--offline", play.session.offline, "Run as if the internet were unreachable");
    playCmd->add_option("--ad-sdk", play.session.adSdk,
                        "How the ad SDK stand-in behaves: ready, slow, no-fill or stuck");
    playCmd->add_flag("--quiet-ui", play.quietUi, "Leave the ui channel out of the trace");
    playCmd->add_option("--script", script, "Scripted input, one command a line (see README)");
    playCmd->add_option("--record", record, "Write every control input to this file");
    CLI::Option* replayOpt = playCmd->add_option(
        "--replay", replay, "Play back a recorded input file instead of the bot");
    playCmd->add_option("--seconds", seconds,
                        "How long a run without script or bot lasts (at most 86400)");
    playCmd->add_option("--content", playContent, "Content folder (default: the game's own)");
    std::string soak;
    CLI::Option* soakOpt = playCmd->add_option(
        "--soak", soak, "Random inputs from the seed for this many frames (at most a day's)");

    std::string windowSize;
    bool fullscreen = false;
    std::uint64_t screenshotAt = 0;
    std::string screenshotOut;
    playCmd->add_option("--window", windowSize, "Window size WxH (default 1280x720)");
    playCmd->add_flag("--fullscreen", fullscreen, "Fill the screen");
    // The range check refuses a typed -1, so this value can only mean that no cap was given.
    int maxFps = -1;
    playCmd
        ->add_option("--max-fps", maxFps,
                     "In a window, draw at most N frames a second (default: the display's "
                     "refresh rate, 60 where unknown; 0: no cap)")
        ->check(CLI::Range(0, 1000));
    // Range checks attached to an option run inside the parse, so a 0 here is reported by CLI11
    // and ends with status 2 like the other mistakes.
    playCmd
        ->add_option("--screenshot-at", screenshotAt,
                     "Take a picture after this many frames of 1/60 s, then stop")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{100000000}));
    playCmd->add_option("--out", screenshotOut, "Where --screenshot-at writes its PNG");
    std::string audioOut, framesOut;
    std::uint64_t every = 1;
    playCmd->add_option("--audio-out", audioOut,
                        "Write the run's sound to this WAV file (mixed on the run's clock)");
    playCmd->add_option("--frames-out", framesOut,
                        "Write numbered PNG frames of the run into this folder");
    playCmd->add_option("--every", every, "With --frames-out: a picture every N frames (default 1)")
        ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{100000000}));

    std::string contentDir = PONDRAGE_CONTENT_DIR;
    CLI::App* validateCmd = app.add_subcommand("validate", "Check every scene file and reference");
    validateCmd->add_option("content", contentDir, "Content folder (default: the game's own)");

    try {
        // For every way the parse can stop early, exit prints the matching text; the library's own
        // nonzero codes are folded into the single status 2.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here too, with status 0; every mistake is a usage error.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (playCmd->parsed()) {
        // Returns the status as well as printing, so a failed check can leave in one statement.
        const auto usage = [](const std::string& why) {
            std::cerr << "play: " << why << '\n';
            return 2;
        };
        int levelNumber = 1;
        if (!parseLevelRange(level, levelNumber, levelNumber, true))
            return usage("--level takes a level " + levelRangeWords() + ", not \"" +
                         excerpt(level) + "\"");
        if (!parseLevelRange(levels, play.firstLevel, play.lastLevel, true))
            return usage("--levels takes A-B with levels " + levelRangeWords() +
                         " and A <= B, not \"" + excerpt(levels) + "\"");
        // Goes by the count, not the text: typing "--levels 1-6" without --bot is refused although
        // it equals the default.
        if (levelsOpt->count() > 0 && botOpt->count() == 0)
            return usage("--levels says which levels the bot plays: add --bot, or open one level "
                         "with --level N");
        if (levelOpt->count() > 0 && (botOpt->count() > 0 || replayOpt->count() > 0))
            return usage(std::string("--level cannot be combined with ") +
                         (botOpt->count() > 0 ? "--bot: give the bot --levels A-B"
                                              : "--replay: a replay plays its recorded levels"));
        if (replayOpt->count() > 0 && (botOpt->count() > 0 || levelsOpt->count() > 0))
            return usage("--replay plays the recorded inputs and levels; leave out --bot and "
                         "--levels");
        if (!parseSeed(seed, play.session.seed))
            return usage("--seed takes a whole number from 0 to 18446744073709551615, not \"" +
                         excerpt(seed) + "\"");
        if (!parseSeconds(seconds, play.idleSeconds))
            return usage("--seconds takes a number of seconds from 0 to 86400 (a day of game "
                         "time), not \"" +
                         excerpt(seconds) + "\"");
        // idleSeconds has a value in every run, 10 when nothing is typed; windowSeconds is touched
        // only when the user asked for a length.
        if (playCmd->count("--seconds") > 0) play.windowSeconds = play.idleSeconds;
        if (!Session::isAdSdkMode(play.session.adSdk))
            return usage("--ad-sdk takes ready, slow, no-fill or stuck, not \"" +
                         excerpt(play.session.adSdk) + "\"");
        // The seed parser serves here as a strict 64-bit digit reader. It accepts 0, so the lower
        // bound is tested apart, and the comparisons run only after the number was read.
        if (soakOpt->count() > 0 && (!parseSeed(soak, play.soakFrames) || play.soakFrames == 0 ||
                                     play.soakFrames > kMaxRunFrames))
            return usage("--soak takes a number of frames from 1 to " +
                         std::to_string(kMaxRunFrames) + " (a day), not \"" + excerpt(soak) + "\"");
        if (soakOpt->count() > 0 &&
            (botOpt->count() > 0 || replayOpt->count() > 0 || !script.empty()))
            return usage("--soak plays random inputs; leave out --bot, --replay and --script");
        play.session.contentDir = playContent;
        if (levelOpt->count() > 0) play.level = levelNumber;
        // The size is written straight into the session's window settings, which is harmless on
        // failure because the function returns before any run starts.
        if (!windowSize.empty() && !parseWindowSize(windowSize, play.session.windowConfig.width,
                                                    play.session.windowConfig.height))
            return usage("--window takes WxH, each from 16 to 8192, not \"" + excerpt(windowSize) +
                         "\"");
        play.session.windowConfig.fullscreen = fullscreen;
        if (playCmd->count("--every") && framesOut.empty())
            return usage("--every says how often --frames-out writes a picture: add "
                         "--frames-out DIR");
        if (!framesOut.empty() && playCmd->count("--screenshot-at"))
            return usage("--frames-out and --screenshot-at each take the run's pictures: use one");
        if (!audioOut.empty()) play.audioOut = audioOut;
        if (!framesOut.empty()) {
            play.session.framesDir = framesOut;
            play.session.framesEvery = every;
            // The last argument 0 keeps a driver the user has already set in the environment. It
            // must happen before the run starts SDL's video, which reads the variable then.
            if (!engine::Window::displayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        }
        // A screenshot run takes this branch with or without --headless, so it neither asks for a
        // window nor prints the note about a missing display. A run with --frames-out still goes
        // on to the choice below.
        if (playCmd->count("--screenshot-at")) {
            if (screenshotOut.empty()) return usage("--screenshot-at needs --out FILE.png");
            play.session.screenshotFrame = screenshotAt;
            play.session.screenshotFile = screenshotOut;
            // Pictures need no screen: SDL draws off screen when there is no display.
            if (!engine::Window::displayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        } else if (!headless) {
            if (engine::Window::displayAvailable()) {
                // The two flags change together; without a display both keep the session's
                // defaults.
                play.session.window = true;
                play.session.headless = false;
            } else {
                // Goes to the error stream, as the standard output carries the trace.
                std::cerr << "play: no display found; running headless\n";
            }
        }
        // Given only when typed, so the session's own default is not overwritten by -1.
        if (playCmd->count("--max-fps")) play.session.maxFps = maxFps;
        if (!prefs.empty()) play.session.prefsFile = prefs;
        if (!analytics.empty()) play.session.analyticsFile = analytics;
        if (!script.empty()) play.script = script;
        if (!record.empty()) play.record = record;
        if (!replay.empty()) play.replay = replay;
        // Unties the C++ streams from C stdio so that a long trace can be buffered; output mixed
        // in through printf would no longer keep its order with std::cout.
        std::ios::sync_with_stdio(false);
        const int status = runPlay(play, std::cout, std::cerr);
        // Stopped by a signal: the run has ended as a quit would; the process ends by it.
        if (const int signal = StopSignals::received()) {
            // Output still in the buffer would be lost when the signal ends the process, so it is
            // written out first.
            std::cout.flush();
            StopSignals::endProcess(signal);
        }
        return status;
    }
    if (validateCmd->parsed()) return runValidate(contentDir, std::cout);
    // Reached only when neither subcommand was given.
    std::cout << app.help();
    return 0;
}

} // namespace pondrage
