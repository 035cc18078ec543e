// Scene loading: a generated scene of 5,000 objects (goal: under 50 ms to build), checked only,
// built through the engine's scene builder path, and loaded as the running scene; and the real
// gameplay scene once content has one.

#include "engine/content/scene_file.h"
#include "engine/core/engine.h"
#include "engine/register.h"
#include "engine/ui/widgets.h"
#include "game/register.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

/// A component with references, so the benchmark pays for resolving paths as real scenes do.
class BenchLink : public engine::Component {
    ENGINE_COMPONENT(BenchLink)
public:
    engine::Object* target = nullptr;
    engine::Label* label = nullptr;
    std::vector<engine::Object*> others;
    float weight = 0.0f;
    int index = 0;
    static void describe(engine::TypeBuilder<BenchLink>& t) {
        t.field("target", &BenchLink::target)
            .field("label", &BenchLink::label)
            .field("others", &BenchLink::others)
            .field("weight", &BenchLink::weight)
            .field("index", &BenchLink::index);
    }
};

/// 50 groups of 99 items plus the groups themselves: 5,000 objects, each item with a label, an
/// image and a component holding three references; every tenth item has a button binding.
std::string generateScene(int groups, int perGroup) {
    std::string s = "{\"objects\": [\n";
    for (int g = 0; g < groups; ++g) {
        const std::string group = "Group " + std::to_string(g);
        s += "{\"name\": \"" + group + "\", \"position\": [" + std::to_string(g) +
             ", 0, 0], \"children\": [\n";
        for (int i = 0; i < perGroup; ++i) {
            const std::string item = "Item " + std::to_string(i);
            const std::string next = group + "/Item " + std::to_string((i + 1) % perGroup);
            const std::string other = "Group " + std::to_string((g + 1) % groups) + "/" + item;
            s += "  {\"name\": \"" + item + "\", \"tag\": \"barrel\", \"position\": [" +
                 std::to_string(i) + ", 1.5, -2], \"rotation\": [0, " + std::to_string(i % 360) +
                 ", 0], \"components\": {";
            s += "\"Label\": {\"text\": \"" + item + "\"}, ";
            s += "\"Image\": {\"fillAmount\": 0.5, \"color\": \"#ff8800\"}, ";
            s += "\"BenchLink\": {\"target\": \"" + next + "\", \"label\": \"" + other +
                 "#Label\", \"others\": [\"" + group + "\", \"" + other +
                 "\"], \"weight\": 0.25, " + "\"index\": " + std::to_string(i) + "}";
            if (i % 10 == 0)
                s += ", \"AudioSource\": {\"clip\": \"click\"}, \"Button\": {\"bindings\": "
                     "[{\"target\": \"" +
                     group + "/" + item + "#AudioSource\", \"op\": \"Play\"}]}";
            s += "}}";
            s += i + 1 < perGroup ? ",\n" : "\n";
        }
        s += "]}";
        s += g + 1 < groups ? ",\n" : "\n";
    }
    return s + "]}\n";
}

/// The same 5,000 objects with the mix of the gameplay scene (about 1.3 components and one
/// reference per object): most objects are placed shapes, some hold a label or references.
std::string generateSparseScene(int groups, int perGroup) {
    std::string s = "{\"objects\": [\n";
    for (int g = 0; g < groups; ++g) {
        const std::string group = "Group " + std::to_string(g);
        s += "{\"name\": \"" + group + "\", \"children\": [\n";
        for (int i = 0; i < perGroup; ++i) {
            const std::string item = "Item " + std::to_string(i);
            s += "  {\"name\": \"" + item + "\", \"tag\": \"barrel\", \"position\": [" +
                 std::to_string(i) + ", 0.5, 3], \"components\": {";
            if (i % 3 == 0)
                s += "\"Label\": {\"text\": \"" + item + "\"}";
            else
                s += "\"Image\": {\"color\": \"#ff8800\"}";
            if (i % 2 == 0)
                s += ", \"BenchLink\": {\"target\": \"" + group + "/Item " +
                     std::to_string((i + 1) % perGroup) + "\", \"weight\": 1.5}";
            s += "}}";
            s += i + 1 < perGroup ? ",\n" : "\n";
        }
        s += "]}";
        s += g + 1 < groups ? ",\n" : "\n";
    }
    return s + "]}\n";
}

const std::string& sparseScene() {
    static const std::string text = generateSparseScene(50, 99);
    return text;
}

const std::string& bigScene() {
    static const std::string text = generateScene(50, 99);
    return text;
}

struct Fixture {
    Fixture() {
        engine::registerEngineTypes(engine.types());
        game::registerTypes(engine.types());
        engine.types().add<BenchLink>();
        engine.scenes().add("Big", [this](engine::Scene& s, std::vector<std::string>& errors) {
            return engine::content::loadSceneText(s, bigScene(), "Big.json", engine.types(),
                                                  errors);
        });
        engine.scenes().add("Sparse", [this](engine::Scene& s, std::vector<std::string>& errors) {
            return engine::content::loadSceneText(s, sparseScene(), "Sparse.json", engine.types(),
                                                  errors);
        });
    }
    engine::Engine engine;
};

void BM_CheckScene5000(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        std::vector<std::string> errors;
        if (!engine::content::checkSceneText(bigScene(), "Big.json", f.engine.types(), errors))
            state.SkipWithError(errors.front().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bigScene().size()));
}
BENCHMARK(BM_CheckScene5000)->Unit(benchmark::kMillisecond);

/// Read, check and build the objects and components (staged, not yet running).
void BM_BuildScene5000(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        if (!f.engine.loadSceneAsync("Big")) state.SkipWithError("the scene did not build");
    }
}
BENCHMARK(BM_BuildScene5000)->Unit(benchmark::kMillisecond);

/// 5,000 objects with the gameplay scene's mix of components, built (staged).
void BM_BuildSparseScene5000(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        if (!f.engine.loadSceneAsync("Sparse")) state.SkipWithError("the scene did not build");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sparseScene().size()));
}
BENCHMARK(BM_BuildSparseScene5000)->Unit(benchmark::kMillisecond);

/// As a scene switch: build, unload the previous copy, wake every component. A frame runs
/// between loads (untimed), as in the game, so the previous copy's components have started.
void BM_LoadSceneNow5000(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        if (!f.engine.loadSceneNow("Big")) state.SkipWithError("the scene did not load");
        state.PauseTiming();
        f.engine.tick(0.02f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSceneNow5000)->Unit(benchmark::kMillisecond);

/// The game's own gameplay scene, read from disk and built (staged).
void BM_BuildGamePlayScene(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::path(PONDRAGE_CONTENT_DIR) / "scenes" / "GamePlay.json";
    if (!std::filesystem::exists(file)) {
        state.SkipWithError("content/scenes/GamePlay.json does not exist yet");
        for (auto _ : state) {
        }
        return;
    }
    engine::Engine e;
    engine::registerEngineTypes(e.types());
    game::registerTypes(e.types());
    e.scenes().add("GamePlay", [&](engine::Scene& s, std::vector<std::string>& errors) {
        return engine::content::loadSceneFile(s, file, e.types(), errors);
    });
    for (auto _ : state) {
        if (!e.loadSceneAsync("GamePlay")) state.SkipWithError("GamePlay.json does not load");
    }
}
BENCHMARK(BM_BuildGamePlayScene)->Unit(benchmark::kMillisecond);

} // namespace
