# Cross build of the Windows program with Debian's mingw-w64 (posix threads):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DTARNWICK_FONT_SOURCE=build/raster/fixed_font.cpp \
#         -DTARNWICK_PHOTO_PIXELS=build/resources/photo.rgb \
#         -DTARNWICK_ICON_ICO=build/icons/tarnwick.ico
# The font source, the photograph's pixels and the icon come from a host
# build (see tools/fontbake, tools/photo_pixels and tools/paint_icon): there
# is no FreeType or libjpeg for this target. Programs are linked statically
# and need no DLLs beside the system's own; the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TW_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TW_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TW_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TW_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TW_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(TARNWICK_BACKEND win32 CACHE STRING "Desktop backend: sdl or win32" FORCE)
