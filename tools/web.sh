#!/usr/bin/env bash
# tools/web.sh build|test|serve: the demo on a web page, built into
# build-web/ with Debian's emscripten (./setup.sh web installs what it needs
# and runs this).
#   build   builds build-web/: index.html, tarnwick.js and tarnwick.wasm, the
#           folder a static file server publishes as it is. The baked font,
#           the photograph's pixels and tarnwick-capture come from the host
#           build in build/.
#   test    builds, then runs the web build's tests: the unit tests under
#           node, the page in headless Chromium (ctest -L e2e-web for those
#           alone), and exits.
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

# The browser tests drive Chromium through chromedriver, which a system may
# not have as a deb (./setup.sh web then goes on without it): the rest is
# built, tested and served all the same, and this says what they need.
browser_note=
if ! command -v chromedriver >/dev/null; then
  browser_note="The page's browser tests need Chromium and chromedriver (Debian's chromium"
  browser_note+=" and chromium-driver), which this system does not have; with them installed,"
  browser_note+=" ctest --test-dir build-web -L e2e-web runs them."
fi

case "$what" in
  build) echo "Built build-web/: index.html, tarnwick.js, tarnwick.wasm" ;;
  test)
    if [ -z "$browser_note" ]; then
      ctest --test-dir build-web --output-on-failure -j"$jobs"
    else
      ctest --test-dir build-web --output-on-failure -j"$jobs" -LE e2e-web
      echo "$browser_note"
    fi
    ;;
  serve)
    port=${TARNWICK_WEB_PORT:-8000}
    [ -z "$browser_note" ] || echo "$browser_note"
    echo "Tarnwick on a web page: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
    exec python3 -m http.server --bind 127.0.0.1 --directory build-web "$port"
    ;;
esac
