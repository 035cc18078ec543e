#!/usr/bin/env bash
# Runs the unit suites of the browser build (build-web/tests/test_*.js) under Node.js, JOBS at a
# time, and ends with one line: "web tests: N passed, N failed, N skipped". A failing suite's
# log is shown; every log is kept in build-web/test-logs.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build-web}"
logs="$dir/test-logs"
mkdir -p "$logs"
rm -f "$logs"/*.log "$logs"/*.status
jobs="${JOBS:-$(nproc)}"
suites=("$dir"/tests/test_*.js)
if [ ! -e "${suites[0]}" ]; then
    echo "web tests: no suites in $dir/tests (run scripts/web.sh --build-only first)"
    exit 1
fi
printf '%s\n' "${suites[@]}" |
    xargs -P "$jobs" -I{} sh -c 'node "{}" --gtest_brief=1 >"'"$logs"'/$(basename "{}" .js).log" 2>&1; echo $? >"'"$logs"'/$(basename "{}" .js).status"'
passed=0
failed=0
skipped=0
bad=()
for suite in "${suites[@]}"; do
    name="$(basename "$suite" .js)"
    log="$logs/$name.log"
    p="$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?.*/\1/p' "$log" | tail -1)"
    f="$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$log" | tail -1)"
    # (A skipped case's line says which feature of the desktop the web lacks.)
    s="$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?[.,].*/\1/p' "$log" | tail -1)"
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
    skipped=$((skipped + ${s:-0}))
    if [ "$(cat "$logs/$name.status")" != 0 ] || [ -z "$p$f" ]; then
        bad+=("$name")
        [ -z "$f" ] && failed=$((failed + 1)) # a suite that stopped before its summary
    fi
done
for name in "${bad[@]}"; do
    echo "FAIL $name; the end of $logs/$name.log:"
    grep -E '^\[  FAILED  \]|Failure|error' "$logs/$name.log" | head -n 20
    tail -n 5 "$logs/$name.log"
done
# Why cases skipped, by reason (each skip names what the web lacks).
cat "$logs"/*.log | sed -nE 's/^(the browser build lacks .*)/\1/p' | sort | uniq -c
echo "web tests: $passed passed, $failed failed, $skipped skipped"
[ ${#bad[@]} -eq 0 ]
