#!/usr/bin/env bash
# ./setup.sh MODE: installs the Debian packages that MODE needs and are
# missing, then:
#   demo      builds the program alone into build/ and starts build/tarnwick;
#   test      builds everything into build/ (the program, its tests, the
#             benchmarks and tools) and runs every test of the Linux build;
#   windows   cross-builds build-windows/tarnwick.exe (its font, photograph
#             pixels and icon come from the host build in build/) and its zip,
#             tarnwick-<version>-windows.zip;
#   package   makes the Debian package build/tarnwick_<version>_amd64.deb,
#             checks it with lintian and runs the program from its unpacked
#             tree;
#   arm64     cross-builds build-arm64/tarnwick and its unit and end-to-end
#   armhf     tests for 64-bit (32-bit) ARM, over a Debian tree of the
#             target's libraries in build-debian-arm/ (font, photograph and
#             icons from build/), then its package
#             build-arm64/tarnwick_<version>_arm64.deb, made, checked with
#             lintian, installed with apt in that tree and run from its
#             unpacked tree under qemu (tests: ctest --test-dir build-arm64);
#   lint      checks the sources' format and runs cppcheck on them;
#   web       builds the web page into build-web/ with emscripten (its font
#             and photograph pixels from build/) and serves it on
#             127.0.0.1:8000, printing the address; TARNWICK_WEB=test runs
#             its tests instead and exits (tools/web.sh).
# As root it runs apt-get itself; otherwise through sudo; where there is no
# sudo either, it names the command to run as root and stops.
# Builds and tests use every core; TARNWICK_JOBS=N uses N.
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages, by what needs them. The program: the compiler and build
# tools, the desktop libraries, and what the build runs (the JPEG decoder of
# the photograph, FreeType and the bitmap font it bakes, zlib for the icons).
program=(cmake g++ make pkg-config libsdl2-dev libx11-dev libxext-dev libxrandr-dev
  libwayland-dev libjpeg-dev libfreetype-dev fonts-terminus-otb zlib1g-dev)
# The unit tests, the benchmarks (Google Benchmark, pixman) and
# tarnwick-capture (giflib).
test_libraries=(libgtest-dev libbenchmark-dev libpixman-1-dev libgif-dev)
# A private X server that can change its screen size, pointer control and
# window and screen queries: what drives the real program.
x_server=(tigervnc-standalone-server xdotool x11-utils x11-xserver-utils python3)
# The rest of the end-to-end tests: screenshots, a server without a
# 640x480 mode, a window manager, Wayland compositors, D-Bus's auto-launcher
# (to see that nothing is left running), the menu entry's validator.
desktops=(imagemagick xvfb openbox weston xwayland libgl1-mesa-dri dbus-x11
  desktop-file-utils)
# Two monitors side by side: Xorg with the dummy driver's outputs.
two_monitors=(xserver-xorg-core xserver-xorg-video-dummy)

# What each mode installs: MODE_packages (a mode is one such array and one
# line of the case at the end).
demo_packages=("${program[@]}")
test_packages=("${program[@]}" "${test_libraries[@]}" "${x_server[@]}" "${desktops[@]}"
  "${two_monitors[@]}")
# The cross compiler, GoogleTest's sources, Wine (wine gives the `wine`
# command), icoutils to read the exe's resources back, and the X servers and
# screenshots of its end-to-end tests.
windows_packages=("${program[@]}" g++-mingw-w64-x86-64-posix googletest wine64 wine icoutils
  "${x_server[@]}" imagemagick xvfb "${two_monitors[@]}")
# dpkg-shlibdeps and file for the package's Depends, lintian, and
# debootstrap for tests/e2e/check_fresh_tree.py.
package_packages=("${program[@]}" dpkg-dev file lintian debootstrap "${x_server[@]}")
# The ARM builds: the cross compiler, qemu-user to run what it builds,
# debootstrap for the Debian tree of the target's libraries
# (tools/cross_root.sh), lintian, and the X servers and screenshots of the
# end-to-end tests.
arm_host=(qemu-user debootstrap lintian "${x_server[@]}" "${desktops[@]}" "${two_monitors[@]}")
arm64_packages=("${program[@]}" g++-aarch64-linux-gnu "${arm_host[@]}")
armhf_packages=("${program[@]}" g++-arm-linux-gnueabihf "${arm_host[@]}")
# In that tree, for the target's architecture: the libraries of the
# program and of its unit tests. What makes the package there, for the
# tree's own: CPack, dpkg-shlibdeps (dpkg-dev, file) and the target's strip.
arm_tree_libraries=(libsdl2-dev libx11-dev libxext-dev libxrandr-dev libwayland-dev libjpeg-dev
  libgtest-dev)
arm_tree_tools=(cmake dpkg-dev file)
lint_packages=(clang-format cppcheck)
# The web page: emscripten and node; GoogleTest's sources for its unit
# tests; tarnwick-capture (giflib), which its first frames are checked
# against; for its browser tests Chromium with its driver and selenium,
# Firefox ESR driven over WebDriver BiDi (python3-websocket) and WebKitGTK's
# driver, the last two on Xvfb (xdotool gives Firefox's window the focus),
# with ImageMagick to read their screenshots.
web_packages=("${program[@]}" libgif-dev emscripten nodejs googletest chromium chromium-driver
  python3-selenium python3 imagemagick firefox-esr webkit2gtk-driver python3-websocket xvfb
  xdotool)
# Of those, the browsers that a system may have no deb of (Ubuntu's
# Chromium and Firefox are snaps): installed where apt has them; without
# them the page is still built and served, and tools/web.sh says what its
# browser tests need.
web_if_available=(chromium chromium-driver firefox-esr)

# The modes: the arrays above named MODE_packages (an environment variable
# of such a name is never an array, so it is no mode).
modes=$(compgen -A arrayvar | sed -n 's/_packages$//p')
usage() {
  echo "usage: ./setup.sh $(paste -sd '|' <<<"$modes")" >&2
  exit 2
}
[ $# -eq 1 ] || usage
mode=$1
grep -qx -- "$mode" <<<"$modes" || usage
declare -n packages="${mode}_packages"
declare -a "${mode}_if_available"
declare -n if_available="${mode}_if_available"

# apt's and dpkg's own lines go here, not to the terminal; a failure names it.
apt_log=build/setup-apt.log

# Which of the packages named apt has a candidate for, a line each.
available() {
  local p candidate
  for p in "$@"; do
    candidate=$(apt-cache policy "$p" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [ -z "$candidate" ] || [ "$candidate" = "(none)" ] || echo "$p"
  done
}

# How many packages apt would install for the ones named, with what they
# need, from the package lists it has now; nothing when it cannot tell.
apt_count() {
  apt-get -s -qq install --no-install-recommends "$@" 2>/dev/null | grep -c '^Inst ' || true
}

# "13 packages (235 with their dependencies)", or "13 packages and their
# dependencies" when apt cannot count them.
counted() {
  local n
  n=$(apt_count "$@")
  if [ -n "$n" ] && [ "$n" -gt 0 ]; then
    echo "$# packages ($n with their dependencies)"
  else
    echo "$# packages and their dependencies"
  fi
}

# Installs those of the packages named that are missing, and those of the
# mode's if_available that are missing and that apt has.
install_missing() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "setup.sh: installs with apt (Debian, Ubuntu), which this system does not have;" \
         "docs/BUILDING.md, \"Other distributions\", says what to install and how to build" >&2
    exit 1
  fi
  local missing=() wanted=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
    if [[ " ${if_available[*]} " == *" $p "* ]]; then wanted+=("$p"); else missing+=("$p"); fi
  done
  # Those of if_available that apt has, as far as its lists say now: where
  # it has none of them, and nothing else is missing, there is nothing to do.
  local have=()
  mapfile -t have < <(available "${wanted[@]}")
  [ ${#missing[@]} -gt 0 ] || [ ${#have[@]} -gt 0 ] || return 0
  local as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      # Complete as it stands: run as root in any shell, it asks nothing.
      local all=("${missing[@]}" "${have[@]}")
      echo "setup.sh: $mode needs $(counted "${all[@]}") that are not installed;" \
           "as root, run: apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y" \
           "--no-install-recommends ${all[*]}" >&2
      exit 1
    fi
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
  fi
  mkdir -p "$(dirname "$apt_log")"
  : >"$apt_log"
  echo "Updating apt's package lists (apt's output: $apt_log)"
  if ! "${as_root[@]}" apt-get update >>"$apt_log" 2>&1; then
    install_failed "${missing[@]}" "${wanted[@]}"
  fi
  mapfile -t have < <(available "${wanted[@]}")
  for p in "${wanted[@]}"; do
    [[ " ${have[*]} " == *" $p "* ]] ||
      echo "setup.sh: apt has no package $p here; going on without it"
  done
  missing+=("${have[@]}")
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing $(counted "${missing[@]}"): ${missing[*]}"
  if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" \
      >>"$apt_log" 2>&1; then
    install_failed "${missing[@]}"
  fi
}

install_failed() {
  {
    echo "setup.sh: the packages could not be installed; apt's last lines:"
    tail -n 5 "$apt_log" | sed 's/^/  /'
    echo "setup.sh: all of apt's output is in $apt_log; as root, run:" \
         "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y" \
         "--no-install-recommends $*"
  } >&2
  exit 1
}

jobs=${TARNWICK_JOBS:-$(nproc)}

# Configures build/. A new one gets only what the program needs, unless
# the options given ask for more; one that an earlier mode configured keeps
# what it has.
configure() {
  local lean=()
  [ -f build/CMakeCache.txt ] ||
    lean=(-DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF -DTARNWICK_TOOLS=OFF)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${lean[@]}" "$@"
}

run_demo() {
  configure
  cmake --build build -j"$jobs" --target tarnwick
  exec ./build/tarnwick
}

run_test() {
  configure -DTARNWICK_TESTS=ON -DTARNWICK_BENCH=ON -DTARNWICK_TOOLS=ON
  cmake --build build -j"$jobs"
  ctest --test-dir build --output-on-failure -j"$jobs"
}

# A cross build's tools cannot run here: builds in build/ only what it takes
# from the host, the baked font, the decoded photograph and the targets
# named (its icons), and sets host_options to the options that give them to
# the cross build.
host_outputs() {
  configure
  cmake --build build -j"$jobs" --target tw_fixed_font tw_photo_pixels "$@"
  host_options=(-DTARNWICK_FONT_SOURCE="$PWD/build/raster/fixed_font.cpp"
    -DTARNWICK_PHOTO_PIXELS="$PWD/build/resources/photo.rgb")
}

run_windows() {
  host_outputs tarnwick_ico
  cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" "${host_options[@]}" \
    -DTARNWICK_ICON_ICO="$PWD/build/icons/tarnwick.ico"
  cmake --build build-windows -j"$jobs"
  rm -f build-windows/tarnwick-*-windows.zip
  (cd build-windows && cpack -G ZIP)
  echo "Built build-windows/tarnwick.exe and build-windows/tarnwick-*-windows.zip" \
       "(tests: ctest --test-dir build-windows; running it under Wine: docs/BUILDING.md," \
       "\"The Windows program\")"
}

run_package() {
  configure
  cmake --build build -j"$jobs"
  rm -f build/tarnwick_*.deb
  # The package's files and archives carry the last commit's time, not the
  # build's (tools/source_date_epoch.sh).
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(tools/source_date_epoch.sh)}
  export SOURCE_DATE_EPOCH
  (cd build && cpack -G DEB)
  local deb
  deb=$(ls build/tarnwick_*_amd64.deb)
  python3 tests/e2e/check_package.py --deb "$deb" --e2e tests/e2e/run_e2e.py
}

# As root, or through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup.sh: $mode makes a Debian tree with debootstrap and chroot, which needs root;" \
         "run it as root" >&2
    exit 1
  fi
}

# The ARM builds' Debian tree, one for both (tools/cross_root.sh).
arm_tree=build-debian-arm/root

# Runs a command as root in that tree, with this folder at its own path
# inside; its output goes to the tree's log, whose last lines are shown if
# it fails.
in_arm_tree() {
  as_root tools/cross_root.sh "$arm_tree" run "$PWD" sh -c '"$@" >>"$0" 2>&1 ||
    { tail -n 5 "$0" >&2; echo "setup.sh: $* failed; the whole log is $0" >&2; exit 1; }' \
    "$PWD/$arm_tree.log" "$@"
}

# run_arm ARCH TRIPLET QEMU: the ARM build of ARCH into build-ARCH/, over
# the tree, with the unit tests but no benchmarks or tools, then its
# package.
run_arm() {
  local arch=$1 triplet=$2 qemu=$3 dir=build-$1 tree=$arm_tree deb
  host_outputs tarnwick_icons
  as_root tools/cross_root.sh "$tree" make "$arch" "${arm_tree_tools[@]}" "binutils-$triplet" \
    "${arm_tree_libraries[@]/%/:$arch}"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triplet.cmake" -DTARNWICK_SYSROOT="$PWD/$tree" \
    "${host_options[@]}" -DTARNWICK_ICON_DIR="$PWD/build/icons" \
    -DTARNWICK_BENCH=OFF -DTARNWICK_TOOLS=OFF
  cmake --build "$dir" -j"$jobs"
  rm -f "$dir"/tarnwick_*.deb
  as_root tools/cross_root.sh "$tree" run "$PWD" sh -c "cd $dir && cpack -G DEB"
  deb=$(ls "$dir"/tarnwick_*_"$arch".deb)
  # Installed as a user would, apt bringing what Depends names, and run
  # from the tree under qemu; then taken out, leaving the tree as it was.
  in_arm_tree apt-get install -y -q "./$deb"
  "$qemu" -L "$tree" "$tree/usr/bin/tarnwick" --version
  in_arm_tree apt-get purge -y -q tarnwick
  python3 tests/e2e/check_package.py --deb "$deb" --e2e tests/e2e/run_e2e.py --arch "$arch" \
    --emulator "$qemu -L $PWD/$tree"
  echo "Built $dir/tarnwick and $deb (tests: ctest --test-dir $dir)"
}

run_web() {
  exec tools/web.sh "${TARNWICK_WEB:-serve}"
}

install_missing "${packages[@]}"
case "$mode" in
  demo) run_demo ;;
  test) run_test ;;
  windows) run_windows ;;
  package) run_package ;;
  arm64) run_arm arm64 aarch64-linux-gnu qemu-aarch64 ;;
  armhf) run_arm armhf arm-linux-gnueabihf qemu-arm ;;
  lint) exec tools/check_sources.sh ;;
  web) run_web ;;
esac
