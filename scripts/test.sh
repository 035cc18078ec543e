#!/usr/bin/env bash
# Builds everything and runs every check: unit tests (normal and sanitizer builds), the content
# validator, the fuzz target build, and one full bot playthrough.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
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

echo "== fuzz target build"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DPONDRAGE_FUZZ=ON \
    -DPONDRAGE_TESTS=OFF -DPONDRAGE_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs"

echo "== bot playthrough, levels 1 to 6"
prefs="$(mktemp -d)/prefs.json"
"$root/build/app/pondrage" play --headless --bot --levels 1-6 --prefs "$prefs" --quiet-ui >"$root/build/playthrough.log"
tail -n 1 "$root/build/playthrough.log"
