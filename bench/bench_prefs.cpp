// How long a save of a full store takes: the crash-safe write (temp file, fsync, rename, folder
// sync) runs on the main thread when the app pauses or quits.
#include "engine/base/log.h"
#include "engine/prefs/prefs.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Times a store of 50 ints and 50 floats two ways, filled before the timed loop: saved to a file
// in a fresh temp folder, or only serialized in memory, which leaves out the disk.
void BM_PrefsSave100Keys(benchmark::State& state) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pondrage-bench-prefs-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so the folder's path is read from
    // pattern only afterwards.
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("cannot create a temp folder");
        return;
    }
    const std::filesystem::path dir = pattern;
    engine::Log log;
    engine::Prefs prefs(log);
    prefs.open(dir / "prefs.json");
    for (int i = 0; i < 50; ++i)
        prefs.setInt("level" + std::to_string(i), i);
    for (int i = 0; i < 50; ++i)
        prefs.setFloat("score" + std::to_string(i), 0.25f * i);
    int round = 0;
    for (auto _ : state) {
        // A new value each round, so no save repeats the last one's contents; level0 exists
        // already, so the count stays at 100.
        prefs.setInt("level0", ++round);
        if (!prefs.save()) {
            state.SkipWithError("save failed");
            // Leaves by break, not return, so the temp folder is still removed.
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsSave100Keys)->Unit(benchmark::kMicrosecond);

void BM_PrefsSerialize100Keys(benchmark::State& state) {
    engine::Log log;
    engine::Prefs prefs(log);
    for (int i = 0; i < 50; ++i)
        prefs.setInt("level" + std::to_string(i), i);
    for (int i = 0; i < 50; ++i)
        prefs.setFloat("score" + std::to_string(i), 0.25f * i);
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.serialize());
}
BENCHMARK(BM_PrefsSerialize100Keys)->Unit(benchmark::kMicrosecond);

} // namespace
