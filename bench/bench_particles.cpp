// The water spray's particle system in the game's own gameplay scene (level 7, with the town,
// the fire and the rival on show): one update of 2,000 live particles flying, falling and
// striking the ground, the fire and the houses. Target: under 0.5 ms an update.

#include "engine/content/scene_file.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_world.h"
#include "engine/register.h"
#include "engine/services.h"
#include "game/register.h"
#include "game/state/game_constants.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

constexpr int kLive = 2000;
constexpr float kFrame = 1.0f / 60.0f;

void BM_Spray2000InGamePlay(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::path(PONDRAGE_CONTENT_DIR) / "scenes" / "GamePlay.json";
    engine::Engine e;
    engine::createServices(e, {});
    engine::registerEngineTypes(e.types());
    game::registerTypes(e.types());
    e.scenes().add("GamePlay", [&](engine::Scene& s, std::vector<std::string>& errors) {
        return engine::content::loadSceneFile(s, file, e.types(), errors);
    });
    game::GameConstants::resetForNewProcess();
    game::GameConstants::activeLevel = 7;
    if (!e.loadSceneNow("GamePlay")) {
        state.SkipWithError("GamePlay.json does not load");
        for (auto _ : state) {
        }
        return;
    }
    for (int i = 0; i < 10; ++i)
        e.tick(kFrame); // everything joins the physics world
    engine::Object& nozzle = e.activeScene()->createObject("BenchNozzle");
    nozzle.setPosition({0.0f, 1.5f, 46.0f});
    auto& spray = nozzle.addComponent<engine::ParticleSystem>();
    spray.emitting = false;
    spray.speed = 14.0f;
    spray.spread = 50.0f;
    spray.lifetime = 3.0f;
    spray.maxParticles = kLive;
    nozzle.setLocalEulerAngles({-20.0f, 0.0f, 0.0f});

    // Into a steady state: some drops in the air a while, some striking every update.
    for (int i = 0; i < 120; ++i) {
        spray.emit(kLive - static_cast<int>(spray.aliveCount()));
        spray.simulate(kFrame);
    }
    const std::uint64_t reportsBefore = spray.reportCount();
    std::size_t struckDrops = 0;
    for (auto _ : state) {
        spray.emit(kLive - static_cast<int>(spray.aliveCount()));
        const std::size_t before = spray.aliveCount();
        spray.simulate(kFrame);
        struckDrops += before - spray.aliveCount();
    }
    state.counters["live"] = static_cast<double>(kLive);
    state.counters["drops_ended_per_update"] =
        benchmark::Counter(static_cast<double>(struckDrops), benchmark::Counter::kAvgIterations);
    state.counters["reports_per_update"] =
        benchmark::Counter(static_cast<double>(spray.reportCount() - reportsBefore),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Spray2000InGamePlay)->Unit(benchmark::kMicrosecond);

} // namespace
