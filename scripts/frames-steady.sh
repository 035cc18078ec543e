#!/usr/bin/env bash
# The same run written as pictures twice must give the same pictures. A run writing frames
# from a window is on the fixed clock, so both runs show the same game; it draws each frame
# for the window and again for the picture it reads back, and with a software rasteriser's
# threads a read that does not wait for every pixel hands back squares of an unfinished
# picture (which differ from run to run).
#   scripts/frames-steady.sh [SECONDS] [LEVEL]      default 10 seconds of level 2
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
level="${2:-2}"
"$root/scripts/build.sh" release pondrage >/dev/null
game="$root/build/app/pondrage"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in a b; do
    mkdir -p "$work/$run"
    SDL_VIDEODRIVER=offscreen "$game" play --level "$level" --seconds "$seconds" \
        --frames-out "$work/$run/frames" --every 30 --window 960x540 \
        --prefs "$work/$run/prefs.json" --analytics-file "$work/$run/analytics.jsonl" \
        >"$work/$run/log" 2>&1 || { echo "frames-steady: run $run failed:" >&2; tail -n 5 "$work/$run/log" >&2; exit 1; }
done
count=0
differ=()
for picture in "$work/a/frames"/*.png; do
    count=$((count + 1))
    cmp -s "$picture" "$work/b/frames/$(basename "$picture")" || differ+=("$(basename "$picture")")
done
[ "$count" -gt 0 ] || { echo "frames-steady: no pictures written" >&2; exit 1; }
if [ "${#differ[@]}" -gt 0 ]; then
    echo "frames-steady: ${#differ[@]} of $count pictures differ between two runs: ${differ[*]}" >&2
    exit 1
fi
echo "frames-steady: $count pictures, the same in both runs"
