// The game played headless by the bot, as CI and soak runs play it. x_realtime is game seconds
// per real second (target: at least 200).
//   Level6Bot60s       level 6, the busiest level, for 60 s of game time with the bot driving
//   BotPlaythrough1to6 the whole headless run of levels 1 to 6 from the loading screen through
//                      the menus, trace and summary included
//   BotLookLevel6      one step of the bot on level 6 after 20 s of play: what it costs the bot to
//                      read the screen (the goose, the targets, the shown buttons and texts)
//                      and choose its inputs, without the frame around it
//   HeadlessStartToFirstFrame  a headless start: the content registered (and checked, on the
//                      first start of a build: first_start:1), the first scene opened and its
//                      first frame run (target: at most 6 ms; first_start:0 is every start after)
//   MenuSceneSwitch    one switch between two menu screens (build the next scene from its
//                      content, unload the last, start the new one): what a button press costs

#include "app/bot.h"
#include "app/play.h"
#include "app/session.h"
#include "bench/bench_data_dir.h"
#include "engine/content/check_stamp.h"
#include "engine/controls/controls_feed.h"
#include "engine/prefs/prefs.h"
#include "game/state/game_constants.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

void Level6Bot60s(benchmark::State& state) {
    constexpr double kGameSeconds = 60.0;
    bench_support::DataDir data("game");
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<pondrage::Session>(data.session());
        std::string error;
        if (!session->init(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        game::GameConstants::activeLevel = 6;
        if (!session->open("GamePlay")) {
            state.SkipWithError("the gameplay scene could not be opened");
            break;
        }
        engine::Engine& e = session->engine();
        auto feed = std::make_unique<engine::ControlsFeed>(e);
        pondrage::BotSettings settings;
        settings.firstLevel = settings.lastLevel = 6;
        auto bot = std::make_unique<pondrage::Bot>(e, *feed, settings, e.randomStream("bot"));
        state.ResumeTiming();

        // Stops early only if the bot finishes the level (the complete screen freezes time).
        while (e.time().time < kGameSeconds && bot->step())
            session->frame();

        state.PauseTiming();
        simulated += e.time().time;
        bot.reset();
        feed.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["game_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(Level6Bot60s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BotPlaythrough1to6(benchmark::State& state) {
    bench_support::DataDir data("game");
    double simulated = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        pondrage::PlayOptions options;
        options.session = data.session();
        options.bot = true;
        options.quietUi = true;
        std::ostringstream out, err;
        state.ResumeTiming();

        const int status = pondrage::runPlay(options, out, err);

        state.PauseTiming();
        if (status != 0) {
            state.SkipWithError(("the bot did not complete levels 1-6: " + err.str()).c_str());
            break;
        }
        const std::string trace = out.str();
        double seconds = 0.0;
        if (std::sscanf(trace.c_str() + trace.rfind("summary: "),
                        "%*[^;]; %*[^;]; game seconds %lf", &seconds) != 1) {
            state.SkipWithError("no summary line");
            break;
        }
        simulated += seconds;
        state.ResumeTiming();
    }
    state.counters["game_s"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BotPlaythrough1to6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BotLookLevel6(benchmark::State& state) {
    bench_support::DataDir data("game");
    auto session = std::make_unique<pondrage::Session>(data.session());
    std::string error;
    if (!session->init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    game::GameConstants::activeLevel = 6;
    if (!session->open("GamePlay")) {
        state.SkipWithError("the gameplay scene could not be opened");
        return;
    }
    engine::Engine& e = session->engine();
    engine::ControlsFeed feed(e);
    pondrage::BotSettings settings;
    settings.firstLevel = settings.lastLevel = 6;
    pondrage::Bot bot(e, feed, settings, e.randomStream("bot"));
    while (e.time().time < 20.0 && bot.step())
        session->frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(bot.step());
}
BENCHMARK(BotLookLevel6)->Unit(benchmark::kMicrosecond);

void HeadlessStartToFirstFrame(benchmark::State& state) {
    const bool firstStart = state.range(0) != 0;
    bench_support::DataDir data("game");
    for (auto _ : state) {
        state.PauseTiming();
        pondrage::SessionOptions options = data.session();
        // A player's first start of this build checks the whole content; every later one
        // finds the stamp that start left.
        if (firstStart)
            std::filesystem::remove(engine::content::stampFileBeside(*options.prefsFile));
        state.ResumeTiming();
        auto session = std::make_unique<pondrage::Session>(std::move(options));
        std::string error;
        if (!session->init(error) || !session->openFirstScene()) {
            state.SkipWithError(("the game could not start: " + error).c_str());
            break;
        }
        session->frame();
        state.PauseTiming();
        session.reset(); // the teardown is not start-up
        state.ResumeTiming();
    }
}
BENCHMARK(HeadlessStartToFirstFrame)
    ->ArgName("first_start")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void MenuSceneSwitch(benchmark::State& state) {
    bench_support::DataDir data("game");
    pondrage::Session session(data.session());
    std::string error;
    if (!session.init(error) || !session.open("MainMenu")) {
        state.SkipWithError(("the menu could not be opened: " + error).c_str());
        return;
    }
    const char* scenes[] = {"LevelSelection", "MainMenu"};
    int next = 0;
    for (auto _ : state) {
        session.engine().loadScene(scenes[next]);
        session.frame(); // the switch at the end of this frame
        session.frame(); // the new screen's start
        next = 1 - next;
    }
}
BENCHMARK(MenuSceneSwitch)->Unit(benchmark::kMicrosecond);

} // namespace
