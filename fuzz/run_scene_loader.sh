#!/usr/bin/env bash
# Builds the scene loader fuzz target in build-fuzz and runs it: fuzz/run_scene_loader.sh [SECONDS]
# The corpus starts from content/ and the test fixtures; crashes land in build-fuzz/crashes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPONDRAGE_FUZZ=ON \
    -DPONDRAGE_TESTS=OFF -DPONDRAGE_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_scene_loader -j"$(nproc)"
corpus="$build/corpus/scene_loader"
mkdir -p "$corpus" "$build/crashes"
n=0
while IFS= read -r -d '' seed; do
    n=$((n + 1))
    cp "$seed" "$corpus/seed_${n}_$(basename "$seed")"
done < <(find "$root/content" "$root/tests/data/content" -name '*.json' -print0)
"$build/fuzz/fuzz_scene_loader" "$corpus" -dict="$root/fuzz/scene.dict" -max_total_time="$seconds" \
    -max_len=16384 -rss_limit_mb=2048 -artifact_prefix="$build/crashes/" -print_final_stats=1
