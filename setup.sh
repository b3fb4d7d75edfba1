#!/usr/bin/env bash
# Installs what is missing, builds everything into build/, then either starts
# the demo (./setup.sh demo) or runs every test (./setup.sh test).
# ./setup.sh windows cross-builds the Windows program build-windows/tarnwick.exe
# (its font and photograph pixels come from the host build in build/).
set -euo pipefail
cd "$(dirname "$0")"

usage() { echo "usage: ./setup.sh demo|test|windows" >&2; exit 2; }
[ $# -eq 1 ] || usage
mode=$1
case "$mode" in demo|test|windows) ;; *) usage ;; esac

# Debian packages: the build, then what the end-to-end tests drive the real
# program with (a private X server that can change its screen size, pointer
# control, window and screen queries, screenshots).
build_packages=(cmake g++ make pkg-config libsdl2-dev libjpeg62-turbo-dev
  libfreetype-dev fonts-terminus-otb zlib1g-dev libgtest-dev libbenchmark-dev
  libpixman-1-dev libx11-dev libxrandr-dev libwayland-dev libxext-dev)
test_packages=(tigervnc-standalone-server xdotool x11-utils x11-xserver-utils
  imagemagick python3 desktop-file-utils xvfb openbox weston xwayland dbus-x11
  libgl1-mesa-dri)
# The Windows build: the mingw-w64 cross compiler, and Wine to run its tests.
windows_packages=(g++-mingw-w64-x86-64-posix wine64)
packages=("${build_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}" "${windows_packages[@]}")
[ "$mode" = windows ] && packages+=("${windows_packages[@]}")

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

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
if [ "$mode" = windows ]; then
  # Only what the cross build takes from the host: the baked font and the
  # decoded photograph.
  cmake --build build -j"$(nproc)" --target tw_fixed_font tw_photo_pixels
  cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DTARNWICK_FONT_SOURCE="$PWD/build/platform/fixed_font.cpp" \
    -DTARNWICK_PHOTO_PIXELS="$PWD/build/photo.rgb"
  cmake --build build-windows -j"$(nproc)"
  echo "Built build-windows/tarnwick.exe (tests: ctest --test-dir build-windows)"
  exit 0
fi
cmake --build build -j"$(nproc)"

if [ "$mode" = demo ]; then
  exec ./build/tarnwick
else
  ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
