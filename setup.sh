#!/usr/bin/env bash
# Installs what is missing, builds everything into build/, then:
#   ./setup.sh demo      starts the demo;
#   ./setup.sh test      runs every test of the Linux build;
#   ./setup.sh windows   cross-builds build-windows/tarnwick.exe (its font,
#                        photograph pixels and icon come from the host build
#                        in build/) and its zip, tarnwick-<version>-windows.zip;
#   ./setup.sh package   makes the Debian package build/tarnwick_<version>_amd64.deb,
#                        checks it with lintian and runs the program from its
#                        unpacked tree;
#   ./setup.sh lint      checks the sources' format and runs cppcheck on them;
#   ./setup.sh web       builds the web page into build-web/ with emscripten
#                        (its font and photograph pixels from build/) and
#                        serves it on 127.0.0.1:8000, printing the address;
#                        TARNWICK_WEB=test runs its tests instead and exits
#                        (tools/web.sh).
# Builds and tests use every core; TARNWICK_JOBS=N uses N.
set -euo pipefail
cd "$(dirname "$0")"

usage() { echo "usage: ./setup.sh demo|test|windows|package|lint|web" >&2; exit 2; }
[ $# -eq 1 ] || usage
mode=$1
case "$mode" in demo|test|windows|package|lint|web) ;; *) usage ;; esac

# Debian packages. The build:
build_packages=(cmake g++ make pkg-config libsdl2-dev libjpeg62-turbo-dev
  libfreetype-dev fonts-terminus-otb zlib1g-dev libgif-dev libgtest-dev
  libbenchmark-dev libpixman-1-dev libx11-dev libxrandr-dev libwayland-dev
  libxext-dev)
# What the end-to-end tests drive the real program with: private X servers
# that can change their screen size (Xvnc, Xvfb; Xorg's dummy driver with two
# monitors), a window manager, Wayland
# compositors (weston, XWayland), pointer control, window and screen
# queries, screenshots:
test_packages=(tigervnc-standalone-server xdotool x11-utils x11-xserver-utils
  imagemagick python3 desktop-file-utils xvfb openbox weston xwayland dbus-x11
  libgl1-mesa-dri xserver-xorg-core xserver-xorg-video-dummy)
# The Windows build: the mingw-w64 cross compiler, Wine to run its tests,
# icoutils to read the exe's resources back.
windows_packages=(g++-mingw-w64-x86-64-posix wine64 icoutils)
# The Debian package: dpkg-shlibdeps and file for its Depends, lintian.
package_packages=(dpkg-dev file lintian)
# The source checks.
lint_packages=(clang-format cppcheck)
# The web page: emscripten and node; GoogleTest's sources for its unit
# tests; Chromium, its driver and selenium for its browser tests, with
# ImageMagick to read their screenshots.
web_packages=(emscripten nodejs googletest chromium chromium-driver python3-selenium python3
  imagemagick)

packages=()
case "$mode" in
  demo) packages+=("${build_packages[@]}") ;;
  test) packages+=("${build_packages[@]}" "${test_packages[@]}") ;;
  windows) packages+=("${build_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  package) packages+=("${build_packages[@]}" "${test_packages[@]}" "${package_packages[@]}") ;;
  lint) packages+=("${lint_packages[@]}") ;;
  web) packages+=("${build_packages[@]}" "${web_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$mode" = lint ]; then
  exec tools/check_sources.sh
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
if [ "$mode" = web ]; then
  exec tools/web.sh "${TARNWICK_WEB:-serve}"
fi
jobs=${TARNWICK_JOBS:-$(nproc)}
if [ "$mode" = windows ]; then
  # Only what the cross build takes from the host: the baked font, the
  # decoded photograph and the painted icon.
  cmake --build build -j"$jobs" --target tw_fixed_font tw_photo_pixels tarnwick_ico
  cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DTARNWICK_FONT_SOURCE="$PWD/build/raster/fixed_font.cpp" \
    -DTARNWICK_PHOTO_PIXELS="$PWD/build/resources/photo.rgb" \
    -DTARNWICK_ICON_ICO="$PWD/build/icons/tarnwick.ico"
  cmake --build build-windows -j"$jobs"
  rm -f build-windows/tarnwick-*-windows.zip
  (cd build-windows && cpack -G ZIP)
  echo "Built build-windows/tarnwick.exe and build-windows/tarnwick-*-windows.zip" \
       "(tests: ctest --test-dir build-windows)"
  exit 0
fi
cmake --build build -j"$jobs"

case "$mode" in
  demo) exec ./build/tarnwick ;;
  test) ctest --test-dir build --output-on-failure -j"$jobs" ;;
  package)
    rm -f build/tarnwick_*.deb
    (cd build && cpack -G DEB)
    deb=$(ls build/tarnwick_*_amd64.deb)
    python3 tests/e2e/check_package.py --deb "$deb" --e2e tests/e2e/run_e2e.py
    ;;
esac
