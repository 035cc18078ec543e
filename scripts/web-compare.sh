#!/usr/bin/env bash
# Plays the same runs with the desktop build (build/app/pondrage) and under Node.js with the
# browser build (build-web/app/pondrage_node.js) and compares what they wrote byte for byte:
# the bot through levels 1 to 7 (trace, preferences, analytics) and one soak (trace). Only the
# summary's real-time figures may differ.
#
#     scripts/web-compare.sh [SEED] [SOAK_FRAMES]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seed="${1:-1}"
soak="${2:-20000}"
native="$root/build/app/pondrage"
node_game="$root/build-web/app/pondrage_node.js"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
untimed() { sed -E 's/; real seconds [0-9.]+; speed [0-9.]+x$//' "$1"; }
same() {
    if cmp -s "$2" "$3"; then return 0; fi
    echo "differs: $1"
    diff "$2" "$3" | head -n 6
    status=1
}
mkdir -p "$work/native" "$work/node"
"$native" play --headless --bot --levels 1-7 --seed "$seed" --prefs "$work/native/p.json" \
    --analytics-file "$work/native/a.jsonl" >"$work/native/bot.txt" 2>"$work/native/bot.err"
node "$node_game" "headless&bot=1&levels=1-7&seed=$seed&prefs=$work/node/p.json&analytics=$work/node/a.jsonl" \
    >"$work/node/bot.txt" 2>"$work/node/bot.err"
same "bot trace, seed $seed" <(untimed "$work/native/bot.txt") <(untimed "$work/node/bot.txt")
same "bot preferences" "$work/native/p.json" "$work/node/p.json"
same "bot analytics" "$work/native/a.jsonl" "$work/node/a.jsonl"
"$native" play --headless --soak "$soak" --seed "$seed" --prefs "$work/native/s.json" \
    --analytics-file "$work/native/s.jsonl" >"$work/native/soak.txt" 2>"$work/native/soak.err"
node "$node_game" "headless&soak=$soak&seed=$seed&prefs=$work/node/s.json&analytics=$work/node/s.jsonl" \
    >"$work/node/soak.txt" 2>"$work/node/soak.err"
same "soak trace, $soak frames" <(grep -v '^soak:' "$work/native/soak.txt") <(grep -v '^soak:' "$work/node/soak.txt")
lines="$(wc -l <"$work/native/bot.txt")"
[ "$status" -eq 0 ] && echo "node and desktop agree: bot seed $seed ($lines lines), soak $soak frames"
exit "$status"
