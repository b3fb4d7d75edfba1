#!/usr/bin/env bash
# tools/web.sh build|test|serve: the demo on a web page, built into
# build-web/ with Debian's emscripten (./setup.sh web installs what it needs
# and runs this).
#   build   builds build-web/: index.html, tarnwick.js and tarnwick.wasm, the
#           folder a static file server publishes as it is. The baked font,
#           the photograph's pixels and tarnwick-capture come from the host
#           build in build/.
#   test    builds, then runs the web build's tests: the unit tests under
#           node, the page in Chromium, Firefox ESR and WebKitGTK (ctest -L
#           e2e-web for those alone), and exits.
#   serve   builds, then serves build-web/ on 127.0.0.1 port 8000 (or
#           TARNWICK_WEB_PORT) until interrupted.
# Builds and tests use every core; TARNWICK_JOBS=N uses N.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: tools/web.sh build|test|serve" >&2; exit 2; }
[ $# -eq 1 ] || usage
what=$1
case "$what" in build|test|serve) ;; *) usage ;; esac
jobs=${TARNWICK_JOBS:-$(nproc)}

# The host build in build/ gives the font, the photograph's pixels and
# tarnwick-capture. A new one is configured with those alone, as setup.sh
# configures a build of its own; one configured already keeps what it has.
lean=()
[ -f build/CMakeCache.txt ] || lean=(-DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${lean[@]}" -DTARNWICK_TOOLS=ON
cmake --build build -j"$jobs" --target tw_fixed_font tw_photo_pixels tarnwick-capture
cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/emscripten.cmake" \
  -DTARNWICK_FONT_SOURCE="$PWD/build/raster/fixed_font.cpp" \
  -DTARNWICK_PHOTO_PIXELS="$PWD/build/resources/photo.rgb" \
  -DTARNWICK_HOST_BUILD="$PWD/build"
cmake --build build-web -j"$jobs"

# The browsers of the page's tests that a system may not have as debs
# (./setup.sh web then goes on without them): their tests are skipped, the
# rest is built, tested and served all the same, and this says what is
# missing.
missing_browsers=()
command -v chromedriver >/dev/null ||
  missing_browsers+=("Chromium with chromedriver (Debian: chromium, chromium-driver)")
command -v firefox-esr >/dev/null || missing_browsers+=("Firefox ESR (Debian: firefox-esr)")
browser_note=
if [ ${#missing_browsers[@]} -gt 0 ]; then
  browser_note="Not installed here, so their browser tests are skipped: $(printf '%s; ' \
    "${missing_browsers[@]}")with them installed, ctest --test-dir build-web -L e2e-web runs them."
fi

case "$what" in
  build) echo "Built build-web/: index.html, tarnwick.js, tarnwick.wasm" ;;
  test)
    ctest --test-dir build-web --output-on-failure -j"$jobs"
    [ -z "$browser_note" ] || echo "$browser_note"
    ;;
  serve)
    port=${TARNWICK_WEB_PORT:-8000}
    [ -z "$browser_note" ] || echo "$browser_note"
    echo "Tarnwick on a web page: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
    exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
    ;;
esac
