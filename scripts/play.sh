#!/usr/bin/env bash
# Builds the game and plays it: on a desktop the game opens in a window for you to play; without
# a display the bot plays levels 1 to 7 headless. Extra arguments go to `pondrage play`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release pondrage
# The run keeps progress and analytics where the player's own game would; say where.
case "$*" in
    *--prefs*) ;;
    *)
        data="${XDG_DATA_HOME:-}"
        [[ "$data" == /* ]] || data="${HOME:-~}/.local/share"
        echo "play.sh: progress in $data/pondrage/prefs.json, analytics events appended to" \
            "$data/pondrage/analytics.jsonl (pass --prefs FILE to keep them elsewhere)" >&2
        ;;
esac
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/build/app/pondrage" play "$@"
fi
exec "$root/build/app/pondrage" play --headless --bot --levels 1-7 "$@"
