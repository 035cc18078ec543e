#!/usr/bin/env bash
# Plays the same runs with the desktop build (build/app/pondrage) and with another build, and
# compares what they wrote byte for byte: the bot through levels 1 to 7 (trace, preferences,
# analytics) and one soak (trace). The other build is the browser build under Node.js
# (build-web/app/pondrage_node.js), or with --clang the clang build (build-ubsan/app/pondrage).
# Only the summary's real-time figures may differ. A soak of 0 frames plays the bot only.
#
#     scripts/web-compare.sh [--clang] [SEED] [SOAK_FRAMES]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
other=node
if [ "${1:-}" = "--clang" ]; then
    other=clang
    shift
fi
seed="${1:-1}"
soak="${2:-20000}"
native="$root/build/app/pondrage"
node_game="$root/build-web/app/pondrage_node.js"
clang_game="$root/build-ubsan/app/pondrage"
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
# play_other OUT_DIR NAME OPTION=VALUE...: the same run as the desktop's with the other build.
play_other() {
    local dir="$1" name="$2"
    shift 2
    if [ "$other" = node ]; then
        local query="headless"
        for o in "$@"; do query+="&$o"; done
        node "$node_game" "$query" >"$dir/$name.txt" 2>"$dir/$name.err"
    else
        local args=(play --headless)
        for o in "$@"; do
            case "$o" in
                bot=1) args+=(--bot) ;;
                analytics=*) args+=(--analytics-file "${o#*=}") ;;
                *) args+=("--${o%%=*}" "${o#*=}") ;;
            esac
        done
        "$clang_game" "${args[@]}" >"$dir/$name.txt" 2>"$dir/$name.err"
    fi
}
mkdir -p "$work/native" "$work/other"
"$native" play --headless --bot --levels 1-7 --seed "$seed" --prefs "$work/native/p.json" \
    --analytics-file "$work/native/a.jsonl" >"$work/native/bot.txt" 2>"$work/native/bot.err"
play_other "$work/other" bot bot=1 levels=1-7 "seed=$seed" "prefs=$work/other/p.json" \
    "analytics=$work/other/a.jsonl"
same "bot trace, seed $seed" <(untimed "$work/native/bot.txt") <(untimed "$work/other/bot.txt")
same "bot preferences" "$work/native/p.json" "$work/other/p.json"
same "bot analytics" "$work/native/a.jsonl" "$work/other/a.jsonl"
soaked=""
if [ "$soak" -gt 0 ]; then
    "$native" play --headless --soak "$soak" --seed "$seed" --prefs "$work/native/s.json" \
        --analytics-file "$work/native/s.jsonl" >"$work/native/soak.txt" 2>"$work/native/soak.err"
    play_other "$work/other" soak "soak=$soak" "seed=$seed" "prefs=$work/other/s.json" \
        "analytics=$work/other/s.jsonl"
    same "soak trace, $soak frames" <(grep -v '^soak:' "$work/native/soak.txt") \
        <(grep -v '^soak:' "$work/other/soak.txt")
    soaked=", soak $soak frames"
fi
lines="$(wc -l <"$work/native/bot.txt")"
[ "$status" -eq 0 ] && echo "$other and desktop agree: bot seed $seed ($lines lines)$soaked"
exit "$status"
