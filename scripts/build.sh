#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [release|asan|ubsan] [TARGET...]
# (default: release, everything). asan: GCC with AddressSanitizer and UBSan; ubsan: clang with its
# whole UndefinedBehaviorSanitizer set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:-release}"
shift || true
case "$kind" in
    release) dir="$root/build"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) dir="$root/build-asan"; flags=(-DCMAKE_BUILD_TYPE=Debug -DPONDRAGE_SANITIZE=ON -DPONDRAGE_BENCH=OFF) ;;
    # Held warning-free too: clang warns of things GCC lets pass (unused fields and constants).
    ubsan) dir="$root/build-ubsan"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
                -DPONDRAGE_UBSAN=ON -DPONDRAGE_BENCH=OFF) ;;
    *) echo "usage: scripts/build.sh [release|asan|ubsan] [TARGET...]" >&2; exit 2 ;;
esac
# ccache keeps rebuilds of a fresh clone (and of several checkouts) short.
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$dir" -G Ninja -DPONDRAGE_WERROR=ON "${flags[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j"${JOBS:-$(nproc)}" "${targets[@]}"
