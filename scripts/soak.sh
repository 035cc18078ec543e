#!/usr/bin/env bash
# Soak run: the game from its first scene under the sanitizer build, fed random inputs from a
# seeded stream (presses of shown buttons, held controls, axes, the back key, the app going to
# the background and back) for FRAMES frames. Fails on a sanitizer report, an error line in the
# trace, or memory that keeps growing.
#   scripts/soak.sh [FRAMES] [SEED]     default 1000000 frames (about 4.6 game hours), seed 1
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
frames="${1:-1000000}"
seed="${2:-1}"
"$root/scripts/build.sh" asan pondrage >/dev/null
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
status=0
# A small quarantine keeps the sanitizer's own memory flat, so growth is the game's.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/build-asan/app/pondrage" play --headless --soak "$frames" --seed "$seed" \
    --prefs "$data/prefs.json" --quiet-ui >"$data/trace.log" 2>"$data/err.log" || status=$?
summary="$(grep '^soak: ' "$data/trace.log" | tail -1 || true)"
if grep -qE "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:" "$data/err.log"; then
    grep -E -m5 "ERROR|runtime error" "$data/err.log" >&2
    echo "soak: sanitizer report after ${summary:-an early stop}" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    grep -m5 ' error ' "$data/trace.log" >&2 || true
    cat "$data/err.log" >&2
    echo "soak: FAILED (status $status) ${summary}" >&2
    exit 1
fi
echo "$summary"
