#!/usr/bin/env bash
# Redraws the reference pictures of the screenshot tests (tests/data/screenshots) after a
# deliberate change to the look. Look at every picture before committing it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" release test_render_shots
PONDRAGE_UPDATE_SCREENSHOTS=1 "$root/build/tests/test_render_shots"
git -C "$root" status --short tests/data/screenshots
