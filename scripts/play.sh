#!/usr/bin/env bash
# Builds the game and plays it. Without a display this is the headless bot playthrough of
# levels 1 to 6; extra arguments go to `pondrage play`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release pondrage
exec "$root/build/app/pondrage" play --headless --bot --levels 1-6 "$@"
