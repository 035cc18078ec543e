#!/usr/bin/env bash
# Builds everything and runs every check: unit tests (normal and sanitizer builds), the content
# validator, the fuzz target build, and one full bot playthrough.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
"$root/scripts/install-deps.sh"

echo "== format check"
files=$(cd "$root" && git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ -n "$files" ]; then
    (cd "$root" && clang-format --dry-run --Werror $files)
fi

echo "== release build"
"$root/scripts/build.sh" release
echo "== release tests"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs"

echo "== sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer)"
"$root/scripts/build.sh" asan
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs"

echo "== content validation"
"$root/build/app/pondrage" validate "$root/content"

echo "== fuzz target: build and a short run of the scene loader"
"$root/fuzz/run_scene_loader.sh" 10 2>&1 | grep -E "^(Done|#[0-9]+ *DONE)|ERROR|SUMMARY" || true
test -z "$(ls -A "$root/build-fuzz/crashes" 2>/dev/null)" || { echo "fuzz: crash inputs in build-fuzz/crashes"; exit 1; }

echo "== bot playthrough, levels 1 to 6"
data="$(mktemp -d)"
"$root/build/app/pondrage" play --headless --bot --levels 1-6 --prefs "$data/prefs.json" \
    --analytics-file "$data/analytics.jsonl" --quiet-ui >"$root/build/playthrough.log"
tail -n 1 "$root/build/playthrough.log"
