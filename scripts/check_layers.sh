#!/usr/bin/env bash
# The layers include only downward: engine/ never includes from game/ or app/, game/ never from
# app/. Prints each offending line and exits 1 when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
status=0
if grep -rnE '#include "(game|app)/' "$root/engine"; then
    echo "layers: engine/ includes from game/ or app/ (the engine knows nothing of the game)"
    status=1
fi
if grep -rnE '#include "app/' "$root/game"; then
    echo "layers: game/ includes from app/"
    status=1
fi
exit $status
