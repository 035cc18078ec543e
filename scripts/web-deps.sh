#!/usr/bin/env bash
# Installs what the browser build needs and builds its libraries: emscripten and Chromium from
# Debian's packages, and Bullet and SDL2 compiled for WebAssembly from their Debian sources
# (emscripten's own SDL ports download from the network, which a build must never do).
# Each library is built once per Debian version into the cache (PONDRAGE_WEB_CACHE, default
# ~/.cache/pondrage-web/<package>-<version>); later runs only say which cached build they use.
# Prints the cache's install prefix on its last line; the page tests' Node.js modules are in
# <cache>/node_modules.
#
#     scripts/web-deps.sh [--packages]
#
# --packages installs the Debian packages (and the source entries) only.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
packages_only=0
[ "${1:-}" = "--packages" ] && packages_only=1
cache="${PONDRAGE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pondrage-web}"
jobs="${JOBS:-$(nproc)}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log() { echo "web-deps: $*" >&2; }

# ---- Debian packages ----
packages=(emscripten chromium dpkg-dev cmake ninja-build fonts-dejavu-core python3-fonttools brotli gzip
          googletest libglm-dev nlohmann-json3-dev libstb-dev libcli11-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js with npm (a machine may have its own Node.js; Debian's otherwise).
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
        --no-install-recommends "${missing[@]}" >&2
fi
# Debian's emscripten finds its JavaScript parser among Debian's node modules.
export NODE_PATH=/usr/share/nodejs

# ---- Debian sources: a deb-src entry beside each deb entry, signed by the same keyring ----
have_sources() {
    grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! have_sources; then
    src=/etc/apt/sources.list.d/pondrage-web-src.sources
    log "adding Debian source entries ($src)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $sudo tee "$src" >/dev/null
    else
        grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' |
            $sudo tee /etc/apt/sources.list.d/pondrage-web-src.list >/dev/null
    fi
    $sudo apt-get update -qq
fi

[ "$packages_only" -eq 1 ] && exit 0

version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || apt-cache policy "$1" | awk '/Candidate/ {print $2}'; }

# fetch_source PACKAGE DIR: the Debian source of PACKAGE unpacked in DIR/src (once).
fetch_source() {
    local package="$1" dir="$2"
    [ -d "$dir/src" ] && return
    log "fetching the Debian source of $package into $dir"
    local tmp
    tmp="$(mktemp -d "$cache/.fetch-XXXXXX")"
    (cd "$tmp" && apt-get source -qq --download-only "$package" >&2 && dpkg-source -x ./*.dsc src >&2)
    mkdir -p "$dir"
    mv "$tmp/src" "$dir/src"
    rm -rf "$tmp"
}

mkdir -p "$cache"
prefix="$cache/prefix"
mkdir -p "$prefix/lib" "$prefix/include"
opt=(-O2 -ffp-contract=off)

# ---- Bullet: its three single-file builds, the same precision as Debian's native library ----
bullet_version="$(version_of libbullet-dev)"
bullet="$cache/bullet-$bullet_version"
if [ ! -f "$bullet/done" ]; then
    fetch_source bullet "$bullet"
    log "building Bullet $bullet_version for WebAssembly"
    mkdir -p "$bullet/build"
    pids=()
    for unit in btLinearMathAll btBulletCollisionAll btBulletDynamicsAll; do
        em++ "${opt[@]}" -w -I"$bullet/src/src" -c "$bullet/src/src/$unit.cpp" -o "$bullet/build/$unit.o" &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    for lib in LinearMath:btLinearMathAll BulletCollision:btBulletCollisionAll BulletDynamics:btBulletDynamicsAll; do
        emar rcs "$bullet/build/lib${lib%%:*}.a" "$bullet/build/${lib##*:}.o"
    done
    touch "$bullet/done"
fi
log "Bullet $bullet_version: $bullet"
mkdir -p "$prefix/include/bullet"
(cd "$bullet/src/src" && find . -name "*.h" -exec cp --parents -u {} "$prefix/include/bullet/" \;)
cp -u "$bullet/build/"*.a "$prefix/lib/"

# ---- SDL2: video (WebGL) and audio (Web Audio) for emscripten, no threads ----
sdl_version="$(version_of libsdl2-dev)"
sdl="$cache/libsdl2-$sdl_version"
if [ ! -f "$sdl/done" ]; then
    fetch_source libsdl2 "$sdl"
    log "configuring and building SDL2 $sdl_version for WebAssembly (several minutes the first time)"
    emcmake cmake -S "$sdl/src" -B "$sdl/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$sdl/install" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >&2
    cmake --build "$sdl/build" -j"$jobs" >&2
    cmake --install "$sdl/build" >&2
    touch "$sdl/done"
fi
log "SDL2 $sdl_version: $sdl"
cp -ru "$sdl/install/." "$prefix/"

# ---- GoogleTest (Debian ships its source) for the unit suites under Node.js ----
gtest_version="$(version_of googletest)"
gtest="$cache/googletest-$gtest_version"
if [ ! -f "$gtest/done" ]; then
    log "building GoogleTest $gtest_version for WebAssembly"
    emcmake cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest/install" -Dgtest_disable_pthreads=ON >&2
    cmake --build "$gtest/build" -j"$jobs" >&2
    cmake --install "$gtest/build" >&2
    touch "$gtest/done"
fi
log "GoogleTest $gtest_version: $gtest"
cp -ru "$gtest/install/." "$prefix/"

# ---- Header-only libraries: Debian's own headers, seen through links (the rest of
# /usr/include is the desktop's C library and must stay out of the browser build) ----
for header in glm nlohmann stb CLI; do
    ln -sfn "/usr/include/$header" "$prefix/include/$header"
done

# ---- puppeteer-core (npm) drives Debian's Chromium for the page's smoke test and benchmark ----
puppeteer_version=25.16.0
npm_dir="$cache/npm-puppeteer-core-$puppeteer_version"
if [ ! -f "$npm_dir/done" ]; then
    log "installing puppeteer-core $puppeteer_version from npm into $npm_dir"
    mkdir -p "$npm_dir"
    npm install --no-audit --no-fund --prefix "$npm_dir" "puppeteer-core@$puppeteer_version" >&2
    touch "$npm_dir/done"
fi
log "puppeteer-core $puppeteer_version: $npm_dir/node_modules (for NODE_PATH)"
ln -sfn "$npm_dir/node_modules" "$cache/node_modules"

echo "$prefix"
