# Build of the web page with Debian's emscripten:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DTARNWICK_FONT_SOURCE=build/raster/fixed_font.cpp \
#         -DTARNWICK_PHOTO_PIXELS=build/resources/photo.rgb \
#         -DTARNWICK_HOST_BUILD=build
# The font source and the photograph's pixels come from a host build, as for
# the Windows build; the host build's tarnwick-capture is what the browser's
# frames are checked against. build-web/ then holds the page: index.html,
# tarnwick.js and tarnwick.wasm. The tests run under node and in Chromium,
# Firefox ESR and WebKitGTK (tools/web.sh builds, tests and serves it).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Emscripten's JavaScript optimizer loads node modules that Debian keeps in
# /usr/share/nodejs, off node's own search path.
set(CMAKE_C_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

set(TARNWICK_BACKEND web CACHE STRING "Desktop backend: sdl, win32 or web" FORCE)
