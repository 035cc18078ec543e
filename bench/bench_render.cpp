// The picture: frames of the gameplay scene on whatever GL the machine has (Mesa's llvmpipe in
// CI, drawn off screen), and the renderer's own CPU time. Targets: at least 60 fps at 1280x720
// on 15 cores and 25 fps at 640x360 on 2 cores (run under `taskset -c 0,1`); CPU side under
// 1 ms a frame with 500 objects; at most 50 draw calls for the gameplay scene.
//   GameplayFrame/W/H      level 1 seen from its camera: gather, shadows, models, sky, copy back
//                          (the same still frame each time: its shadow map is kept from the
//                          first; the frames of play below move, and draw again what moved)
//   GameplayChase/W/H      level 1 played by the bot, the chase camera following the goose
//                          through the town: the frame and the picture each frame (the shadow
//                          map's square moves most frames; its cost is shadows on against off),
//                          with what the shadow pass drew: texels a frame, casters kept, moving;
//                          at 64x36 the picture costs next to nothing and the shadow pass is
//                          most of the difference between shadows on and off
//   GameplayBehindATree    level 1 with a tree between the camera and the goose, thinned out
//                          (or, for comparison, drawn whole)
//   GameplayLevel6/W/H     the busiest level
//   GameplayCarExplosion   a car's explosion filling the view, frame by frame; its worst frame
//   EffectsBudget/W/H      the game-feel effects at their busiest: a car's explosion again and
//                          again beside the goose while its hose sprays 2,000 drops (colliding,
//                          as in play), each frame's whole cost (the game's frame and the
//                          picture) timed. Targets: 1280x720 shadows on, at least 120 fps
//                          median and no frame over 16 ms; 640x360 on 2 cores (taskset -c 0,1,
//                          LP_NUM_THREADS=2) at least 60 fps; at most 50 draw calls. A frame's
//                          milliseconds split into the game's frame (game_ms), sending the
//                          picture (send_ms) and waiting for its pixels (fill_ms); the
//                          rasteriser threads' CPU a frame (raster_cpu_ms) is the pixels' work;
//                          half_size_share: the frames whose smoke went to the half-size layer
//   GameplayFire           the shop's fire at full strength in front of the camera: its flames
//                          and smoke, frame by frame; its worst frame
//   CpuSide500             gather of 500 objects and the sight-line fade (no pixels drawn)
//   WindowStartToFirstFrame  a start in a window (hidden, at 1280x720): the window and GL
//                          context opened, the content registered (and checked, on a build's
//                          first start: first_start:1), the models uploaded, the first scene
//                          opened and its first frame drawn and finished (target: at most
//                          150 ms)

#include "app/bot.h"
#include "app/session.h"
#include "engine/content/check_stamp.h"
#include "engine/controls/controls_feed.h"
#include "engine/core/engine.h"
#include "engine/particles/particle_system.h"
#include "engine/render/components.h"
#include "engine/render/occlusion.h"
#include "engine/render/render_system.h"
#include "game/objectives/water_spray.h"
#include "game/state/game_constants.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <epoxy/gl.h>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path dataDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("pondrage_bench_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

/// A hidden window's session on the given level, run for a second so the level is set up.
std::unique_ptr<pondrage::Session> openLevel(int level, int width, int height, std::string& error) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    pondrage::SessionOptions o;
    o.prefsFile = dataDir() / "prefs.json";
    o.analyticsFile = dataDir() / "analytics.jsonl";
    o.screenshotFrame = 1u << 30; // a hidden window that draws only when asked
    o.windowConfig.width = width;
    o.windowConfig.height = height;
    auto session = std::make_unique<pondrage::Session>(o);
    if (!session->init(error)) return nullptr;
    game::GameConstants::activeLevel = level;
    if (!session->open("GamePlay")) {
        error = "the gameplay scene could not be opened";
        return nullptr;
    }
    for (int i = 0; i < 60; ++i)
        session->frame();
    return session;
}

/// The sun's shadows on or off, as the benchmark's third argument asks.
void useShadowsAsAsked(const benchmark::State& state, engine::Engine& e) {
    if (auto* sun = e.findObjectOfType<engine::DirectionalLight>())
        sun->setShadows(state.range(2) ? engine::LightShadows::Soft : engine::LightShadows::None);
}

/// CPU time (user and system) of the process or of the calling thread, in milliseconds.
double cpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

/// Draws one picture and waits for it; what it took, in milliseconds.
double drawTimed(engine::RenderSystem& rs, engine::Engine& e, int w, int h) {
    const auto start = std::chrono::steady_clock::now();
    rs.renderOffscreen(e, w, h);
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

/// Pictures a second, the worst of them and the last picture's draw calls.
void reportTimedPictures(benchmark::State& state, double worstMs, engine::RenderSystem& rs) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["worst_ms"] = worstMs;
    state.counters["draw_calls"] = rs.renderer()->stats().drawCalls;
}

void frames(benchmark::State& state, int level, bool treeInTheWay = false) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::string error;
    auto session = openLevel(level, w, h, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto* rs = session->engine().service<engine::RenderSystem>();
    engine::Engine& e = session->engine();
    useShadowsAsAsked(state, e);
    if (treeInTheWay) {
        // A tree half-way along the camera's sight line: thinned out over most of the picture.
        engine::Object* cam = e.findObject("Main Camera");
        engine::Object* goose = e.findObject("Goose");
        if (!cam || !goose) {
            state.SkipWithError("no camera or goose");
            return;
        }
        engine::Vec3 at = (cam->position() + goose->position()) * 0.5f;
        at.y = 0.0f;
        engine::Object& tree = e.activeScene()->createObject("Tree In The Way");
        tree.setLocalPosition(at);
        tree.addComponent<engine::MeshRenderer>().mesh = "tree";
        // Or drawn whole, for the cost of the thinning alone.
        if (!state.range(3)) cam->getComponent<engine::Camera>()->focus = nullptr;
    }
    for (int i = 0; i < 2; ++i)
        rs->renderOffscreen(e, w, h);
    for (auto _ : state) {
        rs->renderOffscreen(e, w, h);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = rs->renderer()->stats().drawCalls;
    state.counters["instances"] = static_cast<double>(rs->renderer()->stats().instances);
    state.counters["triangles"] = static_cast<double>(rs->renderer()->stats().triangles);
    std::size_t faded = 0;
    for (const auto& g : rs->drawList().groups)
        faded += g.fadedCount;
    state.counters["faded"] = static_cast<double>(faded);
}

void GameplayFrame(benchmark::State& state) {
    frames(state, 1);
}
BENCHMARK(GameplayFrame)
    ->ArgNames({"w", "h", "shadows"})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({640, 360, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The bot drives the goose about level 1 from its start; the chase camera follows, so the
// shadow map's square moves with it. The same 600 frames of play each run.
void GameplayChase(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::string error;
    auto session = openLevel(1, w, h, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Engine& e = session->engine();
    auto* rs = e.service<engine::RenderSystem>();
    useShadowsAsAsked(state, e);
    engine::ControlsFeed feed(e);
    pondrage::BotSettings settings;
    settings.firstLevel = settings.lastLevel = 1;
    pondrage::Bot bot(e, feed, settings, e.randomStream("bot"));
    double worst = 0.0;
#if __has_include("engine/render/shadow_map.h")
    double texels = 0.0, kept = 0.0, moving = 0.0, stepped = 0.0;
#endif
    for (auto _ : state) {
        bot.step();
        session->frame();
        worst = std::max(worst, drawTimed(*rs, e, w, h));
#if __has_include("engine/render/shadow_map.h")
        const engine::ShadowPassStats& s = rs->renderer()->shadowMap().stats();
        texels += static_cast<double>(s.texelsRedrawn);
        kept += static_cast<double>(s.kept);
        moving += static_cast<double>(s.moving);
        stepped += s.scrolled ? 1.0 : 0.0;
#endif
    }
    reportTimedPictures(state, worst, *rs);
#if __has_include("engine/render/shadow_map.h")
    const double n = std::max<double>(static_cast<double>(state.iterations()), 1.0);
    state.counters["shadow_texels"] = texels / n;
    state.counters["kept"] = kept / n;
    state.counters["moving"] = moving / n;
    state.counters["stepped"] = stepped / n;
#endif
}
BENCHMARK(GameplayChase)
    ->ArgNames({"w", "h", "shadows"})
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    // A picture of a few pixels: what is left is the game's frame and the shadow pass.
    ->Args({64, 36, 1})
    ->Args({64, 36, 0})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GameplayBehindATree(benchmark::State& state) {
    frames(state, 1, true);
}
BENCHMARK(GameplayBehindATree)
    ->ArgNames({"w", "h", "shadows", "thinned"})
    ->Args({1280, 720, 1, 1})
    ->Args({1280, 720, 1, 0})
    ->Args({640, 360, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GameplayLevel6(benchmark::State& state) {
    frames(state, 6);
}
BENCHMARK(GameplayLevel6)
    ->ArgNames({"w", "h", "shadows"})
    ->Args({1280, 720, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A car blowing up in front of the camera: every frame of its first two seconds drawn in turn
// (the flash, the fireball at its biggest, the smoke), the worst of them reported.
void GameplayCarExplosion(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::string error;
    auto session = openLevel(2, w, h, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Engine& e = session->engine();
    auto* rs = e.service<engine::RenderSystem>();
    engine::Object* car = e.findObject("Levels/Level2/Car1");
    engine::Object* boom = e.findObject("Levels/Level2/Car1/Boom");
    engine::Object* cam = e.findObject("Main Camera");
    if (!car || !boom || !cam) {
        state.SkipWithError("no car, explosion or camera");
        return;
    }
    useShadowsAsAsked(state, e);
    double worst = 0.0;
    int frame = 0;
    for (auto _ : state) {
        if (frame % 120 == 0) {
            boom->setActive(false);
            boom->setActive(true);
        }
        ++frame;
        session->frame();
        // Where the chase camera stands when a car blows up beside the goose.
        cam->setPosition(car->position() + engine::Vec3(0.0f, 5.0f, -10.0f));
        cam->lookAt(car->position() + engine::Vec3(0.0f, 1.0f, 0.0f));
        worst = std::max(worst, drawTimed(*rs, e, w, h));
    }
    reportTimedPictures(state, worst, *rs);
}
BENCHMARK(GameplayCarExplosion)
    ->ArgNames({"w", "h", "shadows"})
    ->Args({1280, 720, 1})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void EffectsBudget(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::string error;
    auto session = openLevel(2, w, h, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Engine& e = session->engine();
    auto* rs = e.service<engine::RenderSystem>();
    engine::Object* car = e.findObject("Levels/Level2/Car1");
    engine::Object* boom = e.findObject("Levels/Level2/Car1/Boom");
    engine::Object* cam = e.findObject("Main Camera");
    engine::Object* nozzle = e.findObject("Goose/Nozzle");
    auto* spray = nozzle ? nozzle->getComponent<engine::ParticleSystem>() : nullptr;
    if (!car || !boom || !cam || !spray) {
        state.SkipWithError("no car, explosion, camera or hose");
        return;
    }
    useShadowsAsAsked(state, e);
    // The hose at 2,000 drops in the air (drops that hit the ground end early: the rate is
    // raised until that many are up).
    constexpr int kDrops = 2000;
    spray->maxParticles = kDrops;
    spray->rate = static_cast<float>(kDrops) / spray->lifetime;
    // Switched on as the hose's button does.
    if (auto* hose = nozzle->getComponent<game::WaterSpray>()) hose->toggleSpray();
    // Where a frame's time goes: the game's frame, sending the picture, waiting for its pixels.
    double gameMs = 0.0, sendMs = 0.0, fillMs = 0.0;
    int halfSize = 0;
    auto frame = [&](int n) {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        if (n % 120 == 0) {
            boom->setActive(false);
            boom->setActive(true);
        }
        const auto t0 = Clock::now();
        session->frame();
        // Where the chase camera stands when a car blows up beside the goose.
        cam->setPosition(car->position() + engine::Vec3(0.0f, 5.0f, -10.0f));
        cam->lookAt(car->position() + engine::Vec3(0.0f, 1.0f, 0.0f));
        const auto t1 = Clock::now();
        rs->renderOffscreen(e, w, h);
        const auto t2 = Clock::now();
        glFinish();
        const auto t3 = Clock::now();
        gameMs += ms(t0, t1);
        sendMs += ms(t1, t2);
        fillMs += ms(t2, t3);
        halfSize += rs->renderer()->stats().effectsAtHalfSize ? 1 : 0;
    };
    // Until the spray is full.
    int n = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 120; ++i)
            frame(n++);
        const auto live = static_cast<float>(std::max<std::size_t>(spray->particles().size(), 1));
        spray->rate *= std::min(4.0f, static_cast<float>(kDrops) / live);
    }
    std::vector<double> ms;
    gameMs = sendMs = fillMs = 0.0;
    halfSize = 0;
    const double processBefore = cpuMs(RUSAGE_SELF), mainBefore = cpuMs(RUSAGE_THREAD);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame(n++);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.empty() ? 0.0 : ms[ms.size() / 2];
    state.counters["median_fps"] = median > 0.0 ? 1000.0 / median : 0.0;
    state.counters["worst_ms"] = ms.empty() ? 0.0 : ms.back();
    state.counters["over_16ms"] =
        static_cast<double>(ms.end() - std::upper_bound(ms.begin(), ms.end(), 16.0));
    state.counters["draw_calls"] = rs->renderer()->stats().drawCalls;
    state.counters["drops"] = static_cast<double>(spray->particles().size());
    const double frames = static_cast<double>(std::max<std::size_t>(ms.size(), 1));
    state.counters["game_ms"] = gameMs / frames;
    state.counters["send_ms"] = sendMs / frames;
    state.counters["fill_ms"] = fillMs / frames;
    state.counters["half_size_share"] = halfSize / frames;
    // The other threads' CPU (the software rasteriser's, where the GL is Mesa's): a figure of
    // the pixels' work that a busy machine's waiting does not swell.
    state.counters["raster_cpu_ms"] =
        ((cpuMs(RUSAGE_SELF) - processBefore) - (cpuMs(RUSAGE_THREAD) - mainBefore)) / frames;
}
BENCHMARK(EffectsBudget)
    ->ArgNames({"w", "h", "shadows"})
    ->Args({1280, 720, 1})
    ->Args({640, 360, 1})
    ->Iterations(360)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shop on fire in front of the camera, its flames rising and flickering frame by frame.
void GameplayFire(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    std::string error;
    auto session = openLevel(7, w, h, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Engine& e = session->engine();
    auto* rs = e.service<engine::RenderSystem>();
    engine::Object* fire = e.findObject("Levels/Level7/Fire");
    engine::Object* cam = e.findObject("Main Camera");
    if (!fire || !cam) {
        state.SkipWithError("no fire or camera");
        return;
    }
    useShadowsAsAsked(state, e);
    double worst = 0.0;
    for (auto _ : state) {
        session->frame();
        // Where the chase camera stands as the goose comes up to spray it.
        cam->setPosition(fire->position() + engine::Vec3(0.0f, 4.0f, -14.0f));
        cam->lookAt(fire->position());
        worst = std::max(worst, drawTimed(*rs, e, w, h));
    }
    reportTimedPictures(state, worst, *rs);
}
BENCHMARK(GameplayFire)
    ->ArgNames({"w", "h", "shadows"})
    ->Args({1280, 720, 1})
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void WindowStartToFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const bool firstStart = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        pondrage::SessionOptions o;
        o.prefsFile = dataDir() / "prefs.json";
        o.analyticsFile = dataDir() / "analytics.jsonl";
        std::filesystem::remove(*o.prefsFile);
        // The first start of a build checks the whole content; later ones find its stamp.
        if (firstStart) std::filesystem::remove(engine::content::stampFileBeside(*o.prefsFile));
        o.window = true;
        o.headless = false;
        o.windowConfig.hidden = true;
        o.maxFps = 0;
        state.ResumeTiming();
        auto session = std::make_unique<pondrage::Session>(o);
        std::string error;
        if (!session->init(error) || !session->openFirstScene()) {
            state.SkipWithError(("the game could not start: " + error).c_str());
            break;
        }
        session->frame();
        glFinish();
        state.PauseTiming();
        session.reset(); // closing the window is not start-up
        state.ResumeTiming();
    }
}
BENCHMARK(WindowStartToFirstFrame)
    ->ArgName("first_start")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void CpuSide500(benchmark::State& state) {
    std::string error;
    auto session = openLevel(1, 640, 360, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::Engine& e = session->engine();
    // 500 more props standing about the town.
    const char* kinds[] = {"barrel", "crate", "car_small", "tree", "lamp_post"};
    engine::Object& crowd = e.activeScene()->createObject("Crowd");
    for (int i = 0; i < 500; ++i) {
        engine::Object& o = e.activeScene()->createObject("Prop" + std::to_string(i), &crowd);
        o.setLocalPosition({static_cast<float>(i % 25) * 3.0f - 36.0f, 0.6f,
                            static_cast<float>(i / 25) * 3.0f - 30.0f});
        o.addComponent<engine::MeshRenderer>().mesh = kinds[i % 5];
    }
    session->frame();
    auto* rs = e.service<engine::RenderSystem>();
    const engine::Renderer& renderer = *rs->renderer();
    engine::DrawList list;
    engine::OcclusionFader fader;
    double now = 0.0;
    for (auto _ : state) {
        engine::gatherScene(e, rs->models(), renderer.parts(), list);
        fader.update(list, now += 1.0 / 60.0);
        benchmark::DoNotOptimize(list.instanceCount());
    }
    state.counters["instances"] = static_cast<double>(list.instanceCount());
    state.counters["faded"] = static_cast<double>(fader.fadedCount());
}
BENCHMARK(CpuSide500)->Unit(benchmark::kMicrosecond);

} // namespace
