#!/usr/bin/env bash
# How fast the browser build plays under Node.js beside the desktop build: the bot through levels
# 1 to 7, the two programs run in turn ROUNDS times (so both meet the same load), and for each the
# game's own loop figure (the summary's "speed Nx": game seconds per real second of the frame
# loop), the whole process's wall clock (start-up and, for Node.js, compiling the WebAssembly
# included) and its CPU time. Ends with the medians and Node.js's share of the desktop's speed.
# Both runs must print the same trace; a figure from two different games would mean nothing.
# The machine's speed swings from one minute to the next, so each round's two runs, made back to
# back, also give a ratio of their own; the median of those is the steadier side-by-side figure.
# Each round also times a short run of each (level 1 for a twentieth of a second): what a start
# costs, the browser build's compile and content loading and its shutdown included.
#
#     bench/node_speed.sh [ROUNDS] [SEED]     (default 5 rounds, seed 1)
#
# The desktop build from scripts/build.sh (build/app/pondrage), the browser build from
# scripts/web.sh --build-only (build-web/app/pondrage_node.js); PONDRAGE_NATIVE and
# PONDRAGE_NODE_GAME name others.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-5}"
seed="${2:-1}"
native="${PONDRAGE_NATIVE:-$root/build/app/pondrage}"
node_game="${PONDRAGE_NODE_GAME:-$root/build-web/app/pondrage_node.js}"
for f in "$native" "$node_game"; do
    [ -f "$f" ] || { echo "node_speed: no $f (build it first)" >&2; exit 2; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# play NAME: one run; leaves its trace in $work/NAME.txt and "wall user+sys speed" in $work/NAME.fig
play() {
    local name="$1" out="$work/$1.txt"
    rm -f "$work/p.json" "$work/a.jsonl"
    local TIMEFORMAT='%R %U %S'
    if [ "$name" = native ]; then
        { time "$native" play --headless --bot --levels 1-7 --seed "$seed" --prefs "$work/p.json" \
            --analytics-file "$work/a.jsonl" >"$out" 2>"$work/$name.err"; } 2>"$work/$name.time"
    else
        { time node "$node_game" \
            "headless&bot=1&levels=1-7&seed=$seed&prefs=$work/p.json&analytics=$work/a.jsonl" \
            >"$out" 2>"$work/$name.err"; } 2>"$work/$name.time"
    fi
    local speed
    speed="$(tail -n 1 "$out" | sed -nE 's/.*; speed ([0-9.]+)x$/\1/p')"
    [ -n "$speed" ] || { echo "node_speed: $name printed no summary:" >&2; tail -n 3 "$out" >&2; exit 1; }
    read -r wall user sys <"$work/$name.time"
    echo "$wall $(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $speed" >"$work/$name.fig"
}

# start NAME: the short run's wall clock in $work/NAME.start
start() {
    local name="$1"
    rm -f "$work/s.json" "$work/s.jsonl"
    local TIMEFORMAT='%R'
    local ok=0
    if [ "$name" = native ]; then
        { time "$native" play --headless --level 1 --seconds 0.05 --prefs "$work/s.json" \
            --analytics-file "$work/s.jsonl" >"$work/s.txt" 2>&1 || ok=$?; } 2>"$work/$name.start"
    else
        { time node "$node_game" \
            "headless&level=1&seconds=0.05&prefs=$work/s.json&analytics=$work/s.jsonl" \
            >"$work/s.txt" 2>&1 || ok=$?; } 2>"$work/$name.start"
    fi
    [ "$ok" -eq 0 ] || { echo "node_speed: $name's short run failed:" >&2; tail -n 3 "$work/s.txt" >&2; exit 1; }
}

untimed() { sed -E 's/; real seconds [0-9.]+; speed [0-9.]+x$//' "$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/pairs.all"
: >"$work/native.all"
: >"$work/node.all"
printf '%-6s %-7s %9s %9s %9s %9s\n' round build "wall s" "cpu s" "loop x" "start s"
for ((r = 1; r <= rounds; r++)); do
    for name in native node; do
        play "$name"
        start "$name"
        read -r wall cpu speed <"$work/$name.fig"
        read -r begun <"$work/$name.start"
        printf '%-6s %-7s %9.3f %9.3f %9.0f %9.3f\n' "$r" "$name" "$wall" "$cpu" "$speed" "$begun"
        echo "$wall $cpu $speed $begun" >>"$work/$name.all"
    done
    if ! cmp -s <(untimed "$work/native.txt") <(untimed "$work/node.txt"); then
        echo "node_speed: Node.js and the desktop played different games (seed $seed)" >&2
        exit 1
    fi
    awk -v j="$(awk '{ print $3 }' "$work/node.fig")" -v n="$(awk '{ print $3 }' "$work/native.fig")" \
        'BEGIN { print j / n }' >>"$work/pairs.all"
done
col() { awk -v c="$2" '{ print $c }' "$work/$1.all" | median; }
nw="$(col native 1)" nc="$(col native 2)" ns="$(col native 3)" nb="$(col native 4)"
jw="$(col node 1)" jc="$(col node 2)" js="$(col node 3)" jb="$(col node 4)"
printf 'median  native: wall %.3f s, cpu %.3f s, loop %.0fx; node: wall %.3f s, cpu %.3f s, loop %.0fx\n' \
    "$nw" "$nc" "$ns" "$jw" "$jc" "$js"
printf 'median  short run: native %.3f s, node %.3f s\n' "$nb" "$jb"
awk -v js="$js" -v ns="$ns" -v nw="$nw" -v jw="$jw" \
    'BEGIN { printf "node/native: loop %.2fx, whole process (wall) %.2fx\n", js / ns, nw / jw }'
printf 'node/native round by round: loop median %.2fx (lowest %.2fx, highest %.2fx)\n' \
    "$(median <"$work/pairs.all")" "$(sort -g "$work/pairs.all" | head -n 1)" \
    "$(sort -g "$work/pairs.all" | tail -n 1)"
