#!/usr/bin/env bash
# Builds the game for the browser and serves it on this machine:
#
#     scripts/web.sh [--build-only] [--tests] [--port N] [--host ADDRESS]
#
# --tests also builds the unit suites for Node.js (scripts/web-tests.sh runs them).
# The libraries come from Debian's sources (scripts/web-deps.sh, cached between runs). The site
# lands in build-web/site (the page, the game's code and data, each also gzip- and
# brotli-compressed, the manifest and the offline worker); the server prints the address to
# open. It listens on 127.0.0.1 unless --host says otherwise (--host 0.0.0.0 for a phone on the
# same network).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_only=0
tests=0
port=8080
host=127.0.0.1
while [ $# -gt 0 ]; do
    case "$1" in
        --build-only) build_only=1 ;;
        --tests) tests=1 ;;
        --port) port="$2"; shift ;;
        --host) host="$2"; shift ;;
        *) echo "usage: scripts/web.sh [--build-only] [--tests] [--port N] [--host ADDRESS]" >&2; exit 2 ;;
    esac
    shift
done
jobs="${JOBS:-$(nproc)}"
prefix="$(bash "$root/scripts/web-deps.sh" | tail -n 1)"
export NODE_PATH=/usr/share/nodejs
dir="$root/build-web"
flags=(-DCMAKE_BUILD_TYPE=Release -DPONDRAGE_WERROR=ON -DPONDRAGE_BENCH=OFF
       -DPONDRAGE_WEB_PREFIX="$prefix")
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S "$root" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
targets=(--target pondrage pondrage_node)
[ "$tests" -eq 1 ] && targets=()
cmake --build "$dir" -j"$jobs" "${targets[@]}"

# The site: every file the page loads, precompressed, and the worker's list of them.
site="$dir/site"
rm -rf "$site"
mkdir -p "$site"
cp "$dir/app/pondrage.html" "$site/index.html"
cp "$dir/app/pondrage.js" "$dir/app/pondrage.wasm" "$dir/app/pondrage.data" "$site/"
cp "$root/app/web/manifest.webmanifest" "$root/app/web/icon.svg" "$site/"
files=(./ index.html pondrage.js pondrage.wasm pondrage.data manifest.webmanifest icon.svg)
hashed=("${files[@]:1}")
version="$(cd "$site" && cat "${hashed[@]}" | sha256sum | cut -c1-16)"
list="$(printf '"%s", ' "${files[@]}")"
sed -e "s/@VERSION@/$version/" -e "s|@FILES@|${list%, }|" "$root/app/web/sw.js" >"$site/sw.js"
for f in "$site"/*; do
    gzip -9 -k -n "$f"
    brotli -q 11 -k "$f"
done
first_load=0
for f in index.html pondrage.js pondrage.wasm pondrage.data; do
    first_load=$((first_load + $(stat -c %s "$site/$f.gz")))
done
printf 'web: site in %s; first load %d KB gzip (wasm %d KB, data %d KB, js %d KB)\n' "$site" \
    $((first_load / 1024)) $(($(stat -c %s "$site/pondrage.wasm.gz") / 1024)) \
    $(($(stat -c %s "$site/pondrage.data.gz") / 1024)) $(($(stat -c %s "$site/pondrage.js.gz") / 1024))
[ "$build_only" -eq 1 ] && exit 0
exec python3 "$root/scripts/web_serve.py" --dir "$site" --host "$host" --port "$port"
