#!/usr/bin/env bash
# Builds everything and runs every check: the format check, unit tests in three builds (release;
# GCC with AddressSanitizer and UBSan; clang with its whole UBSan set), the content validator,
# short runs of the fuzz targets, short soaks on several seeds, a kill test, one full bot
# playthrough, and the browser build: its unit suites under Node.js, the bot and a soak under
# Node.js and in the clang build against the desktop's, byte for byte, and the page played in
# headless Chromium.
# One line a step; a failing step shows the end of its log (all logs: build/test-logs/). The
# last line counts every test and check: "tests: N passed, 0 failed".
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export JOBS="${JOBS:-$(nproc)}"
logs="$root/build/test-logs"
mkdir -p "$logs"
passed=0
failed=0

finish() {
    # The browser build may still be running in the background: it ends before the run does.
    [ -n "${web_pid:-}" ] && wait "$web_pid" 2>/dev/null
    echo "tests: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

# step NAME COMMAND...: runs it quietly; on failure shows the log's end and stops.
step() {
    local name="$1"; shift
    local log="$logs/${name// /_}.log" start=$SECONDS
    if "$@" >"$log" 2>&1; then
        echo "ok   $name ($((SECONDS - start)) s)"
    else
        echo "FAIL $name; the end of $log:"
        tail -n 40 "$log"
        failed=$((failed + 1))
        finish
    fi
}

# check NAME COMMAND...: a check that counts as one test; its last line is shown.
check() {
    local name="$1"; shift
    local log="$logs/${name// /_}.log" start=$SECONDS
    if "$@" >"$log" 2>&1; then
        echo "ok   $name: $(tail -n 1 "$log") ($((SECONDS - start)) s)"
        passed=$((passed + 1))
    else
        echo "FAIL $name; the end of $log:"
        tail -n 20 "$log"
        failed=$((failed + 1))
    fi
}

# unit_tests NAME BUILD_DIR: the ctest summary line, and every failing test with its output.
unit_tests() {
    local name="$1" dir="$2"
    local log="$logs/${name// /_}.log" start=$SECONDS
    ctest --test-dir "$dir" --output-on-failure -j"$JOBS" >"$log" 2>&1
    local summary
    summary="$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)"
    if [ -z "$summary" ]; then
        echo "FAIL $name: ctest gave no summary; the end of $log:"
        tail -n 40 "$log"
        failed=$((failed + 1))
        return
    fi
    local bad total
    bad="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")"
    total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")"
    passed=$((passed + total - bad))
    failed=$((failed + bad))
    if [ "$bad" -eq 0 ]; then
        echo "ok   $name ($((SECONDS - start)) s)"
    else
        echo "FAIL $name (output of each failure in $log):"
        sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true
    fi
    echo "     $summary"
}

format_check() {
    cd "$root" && clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h') &&
        echo "every source file formatted"
}

playthrough() {
    local data
    data="$(mktemp -d)"
    "$root/build/app/pondrage" play --headless --bot --levels 1-6 --prefs "$data/prefs.json" \
        --analytics-file "$data/analytics.jsonl" --quiet-ui >"$root/build/playthrough.log"
    local status=$?
    rm -rf "$data"
    tail -n 1 "$root/build/playthrough.log"
    return $status
}

# ---- the browser build, beside the desktop's steps ----
# Its libraries are built once from Debian's sources into ~/.cache/pondrage-web (the first
# time SDL2's configure keeps one core busy for minutes), then the game and its unit suites
# for WebAssembly, then the suites under Node.js. That runs in the background, niced so the
# desktop's timing-bound tests keep their cores; what needs the desktop build comes at the end.
web_background() {
    local start=$SECONDS
    nice -n 10 "$root/scripts/web.sh" --build-only --tests >"$logs/web_build.log" 2>&1
    echo "$? $((SECONDS - start))" >"$logs/web_build.status"
    [ "$(cut -d' ' -f1 "$logs/web_build.status")" = 0 ] || return
    start=$SECONDS
    nice -n 10 "$root/scripts/web-tests.sh" "$root/build-web" >"$logs/web_unit_tests.log" 2>&1
    echo "$? $((SECONDS - start))" >"$logs/web_unit_tests.status"
}

# web_report NAME LOG_NAME: the background step's line, as step and check print theirs.
web_report() {
    local name="$1" log="$logs/$2.log" status="$logs/$2.status"
    if [ ! -f "$status" ]; then
        echo "FAIL $name: it did not run (an earlier browser step failed)"
        failed=$((failed + 1))
        return 1
    fi
    local rc seconds
    read -r rc seconds <"$status"
    if [ "$rc" = 0 ]; then
        echo "ok   $name: $(tail -n 1 "$log") ($seconds s, beside the desktop's steps)"
        passed=$((passed + 1))
        return 0
    fi
    echo "FAIL $name; the end of $log:"
    tail -n 30 "$log"
    failed=$((failed + 1))
    return 1
}

web_smoke() {
    local out="$logs/web-smoke"
    mkdir -p "$out"
    SDL_VIDEODRIVER=offscreen "$root/build/app/pondrage" play --level 1 --screenshot-at 120         --out "$out/native-level1.png" --prefs "$out/native-prefs.json" >"$out/native.log" 2>&1 ||
        return
    NODE_PATH="${PONDRAGE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pondrage-web}/node_modules"         node "$root/tests/web/smoke.cjs" "$root/build-web/site" "$out/native-level1.png" "$out"
}

step "install packages" "$root/scripts/install-deps.sh"
step "install the browser build's packages" "$root/scripts/web-deps.sh" --packages
check "format" format_check
rm -f "$logs"/web_*.status
web_background &
web_pid=$!
step "release build" "$root/scripts/build.sh" release
unit_tests "release tests" "$root/build"
step "sanitizer build (GCC, AddressSanitizer + UBSan)" "$root/scripts/build.sh" asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    unit_tests "sanitizer tests" "$root/build-asan"
step "clang UBSan build" "$root/scripts/build.sh" ubsan
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 unit_tests "clang UBSan tests" "$root/build-ubsan"
# Which engine folders include which (scripts/check_layers.sh holds them to one order).
check "include graph" python3 "$root/scripts/include_graph.py" "$root"
check "content validation" "$root/build/app/pondrage" validate "$root/content"
for target in scene_loader json prefs replay script models bindings; do
    check "fuzz $target" "$root/fuzz/run.sh" "$target" 5
done
# Several seeds: each drives the menus and levels down other paths (seed 3 once pressed a
# screen's button in the very frame the screen came, which seed 1 never did).
for seed in 1 2 3; do
    check "soak seed $seed" "$root/scripts/soak.sh" 30000 "$seed"
done
check "kill test" "$root/scripts/kill.sh" 20
check "bot playthrough" playthrough
check "frames written twice are the same" "$root/scripts/frames-steady.sh" 10 2
# The clang build plays the very game the GCC build plays.
check "clang build plays as GCC's" "$root/scripts/web-compare.sh" --clang 1 20000
wait "$web_pid"
if web_report "browser build" web_build; then
    web_report "unit tests under Node.js" web_unit_tests
    # The browser build under Node.js plays the very game the desktop plays: the bot on three
    # seeds, and one soak.
    check "Node.js plays as the desktop, seed 1" "$root/scripts/web-compare.sh" 1 20000
    check "Node.js plays as the desktop, seed 2" "$root/scripts/web-compare.sh" 2 0
    check "Node.js plays as the desktop, seed 3" "$root/scripts/web-compare.sh" 3 0
    check "the page in headless Chromium" web_smoke
fi
finish
