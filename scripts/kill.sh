#!/usr/bin/env bash
# Kill test: RUNS bot playthroughs killed with SIGKILL at random moments, every one continuing
# from the same preference file. Each start loads the file the killed run left; a file a kill
# tore would be moved aside as "prefs.json.corrupt-N" with a warning, so the test counts those.
#   scripts/kill.sh [RUNS] [SEED]      default 1000 runs, seed 1
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-1000}"
RANDOM="${2:-1}"
"$root/scripts/build.sh" release pondrage >/dev/null
game="$root/build/app/pondrage"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
unreadable=0
for ((i = 1; i <= runs; i++)); do
    "$game" play --headless --bot --levels 1-6 --seed "$i" --prefs "$data/prefs.json" \
        --quiet-ui >"$data/trace.log" 2>&1 &
    pid=$!
    # Anywhere from start-up to the end of the playthrough (about 0.4 s on a fast machine).
    sleep "0.$(printf '%03d' $((RANDOM % 450)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if grep -q "prefs: could not load" "$data/trace.log"; then
        unreadable=$((unreadable + 1))
        grep -m1 "prefs: could not load" "$data/trace.log" >&2
    fi
done
# The last file must load too: one more start on it, with no run after.
"$game" play --headless --seconds 0 --prefs "$data/prefs.json" --quiet-ui >"$data/trace.log" 2>&1 || true
grep -q "prefs: could not load" "$data/trace.log" && unreadable=$((unreadable + 1))
aside=$(find "$data" -name 'prefs.json.corrupt-*' | wc -l)
leftover=$(find "$data" -name 'prefs.json.tmp-*' | wc -l)
echo "kill: $runs runs killed at random moments, $unreadable unreadable prefs files, $aside moved aside, $leftover temp files left"
[ "$unreadable" -eq 0 ] && [ "$aside" -eq 0 ] && [ "$leftover" -eq 0 ]
