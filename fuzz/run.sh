#!/usr/bin/env bash
# Builds one libFuzzer target in build-fuzz and runs it: fuzz/run.sh TARGET [SECONDS]
# TARGET is scene_loader, json, prefs, replay, script, models or bindings (default 60 seconds).
# The corpus starts from fuzz/corpus/TARGET (the scene loader's and the JSON reader's also from
# content/ and the test fixtures, the models' and bindings' also from the game's own file) and
# grows in build-fuzz/corpus/TARGET; an input that fails lands in build-fuzz/crashes/. The last
# line says how many inputs ran.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz/run.sh scene_loader|json|prefs|replay|script|models|bindings [SECONDS]}"
seconds="${2:-60}"
case "$target" in
    scene_loader|json|prefs|replay|script|models|bindings) ;;
    *) echo "fuzz/run.sh: no fuzz target \"$target\" (scene_loader, json, prefs, replay, script, models, bindings)" >&2; exit 2 ;;
esac
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPONDRAGE_FUZZ=ON \
    -DPONDRAGE_TESTS=OFF -DPONDRAGE_BENCH=OFF >/dev/null
# Quiet unless the build fails: then its errors are the answer.
if ! cmake --build "$build" --target "fuzz_$target" -j"${JOBS:-$(nproc)}" >"$build/build-$target.log" 2>&1; then
    grep -E -m20 "error|FAILED" "$build/build-$target.log" >&2
    echo "fuzz $target: the fuzz target does not build; see $build/build-$target.log" >&2
    exit 1
fi
corpus="$build/corpus/$target"
mkdir -p "$corpus" "$build/crashes"
seeds=("$root/fuzz/corpus/$target")
case "$target" in scene_loader|json) seeds+=("$root/content" "$root/tests/data/content") ;; esac
[ "$target" = models ] && seeds+=("$root/content/models.json")
[ "$target" = bindings ] && seeds+=("$root/content/bindings.txt")
n=0
while IFS= read -r -d '' seed; do
    n=$((n + 1))
    cp "$seed" "$corpus/seed_${n}_$(basename "$seed")"
done < <(find "${seeds[@]}" -type f -print0 2>/dev/null)
dict=()
[ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
log="$build/$target.log"
status=0
"$build/fuzz/fuzz_$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" -max_len=16384 \
    -rss_limit_mb=2048 -artifact_prefix="$build/crashes/$target-" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
if [ "$status" -ne 0 ] || ls "$build/crashes/$target-"* >/dev/null 2>&1; then
    grep -E "ERROR|SUMMARY|runtime error" "$log" | head -5 >&2 || true
    echo "fuzz $target: FAILED after ${runs:-?} inputs; see $log and $build/crashes/" >&2
    exit 1
fi
echo "fuzz $target: ${runs:-0} inputs in ${seconds} s, no failure"
