#!/usr/bin/env bash
# The game's code writes only to the engine's log (its warn channel for warnings): never to the
# process's standard streams, where a headless run's trace and a window's player would miss it.
# Prints each offending line and exits 1 when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
if grep -rnE 'std::(cerr|cout|clog)|#include <iostream>|\b(f?printf|puts|fputs)\(|\b(stderr|stdout)\b' \
    "$root/game"; then
    echo "game/ writes to a standard stream; use the engine's log (warning() for warnings)"
    exit 1
fi
