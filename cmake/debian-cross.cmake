# The shared part of the Linux cross builds with Debian's cross compilers
# (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake, which set
# TW_CROSS_TRIPLET, TW_CROSS_PROCESSOR, TW_CROSS_QEMU and TW_DEBIAN_ARCH and
# include this):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DTARNWICK_SYSROOT=<tree> \
#         -DTARNWICK_FONT_SOURCE=build/raster/fixed_font.cpp \
#         -DTARNWICK_PHOTO_PIXELS=build/resources/photo.rgb \
#         -DTARNWICK_ICON_DIR=build/icons
# The sysroot is a Debian tree of the same release with the target's
# libraries installed by dpkg (tools/cross_root.sh makes one; ./setup.sh
# arm64 does all of it). The font, the photograph's pixels and the icons
# come from a host build, whose tools run here. The tests run under
# qemu-user, which starts the programs with the tree's libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${TW_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${TW_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TW_CROSS_TRIPLET}-g++)

set(TARNWICK_SYSROOT "" CACHE PATH
    "Debian tree with the ${TW_DEBIAN_ARCH} libraries (tools/cross_root.sh)")
if(NOT TARNWICK_SYSROOT AND DEFINED ENV{TARNWICK_SYSROOT})
  # try_compile's projects read this file again, without the cache.
  set(TARNWICK_SYSROOT $ENV{TARNWICK_SYSROOT})
endif()
if(NOT IS_DIRECTORY "${TARNWICK_SYSROOT}/usr/lib/${TW_CROSS_TRIPLET}")
  message(FATAL_ERROR "-DTARNWICK_SYSROOT=<tree> names no Debian tree with ${TW_DEBIAN_ARCH} "
          "libraries (${TARNWICK_SYSROOT}); tools/cross_root.sh makes one")
endif()
set(ENV{TARNWICK_SYSROOT} ${TARNWICK_SYSROOT})
set(CMAKE_SYSROOT ${TARNWICK_SYSROOT})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads the tree's .pc files and puts the tree before their paths.
set(ENV{PKG_CONFIG_LIBDIR}
    "${TARNWICK_SYSROOT}/usr/lib/${TW_CROSS_TRIPLET}/pkgconfig:${TARNWICK_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TARNWICK_SYSROOT})
set(ENV{PKG_CONFIG_PATH} "")

# The tests and the programs the build runs start under qemu-user, with the
# tree as the root of their library paths.
find_program(TW_QEMU ${TW_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TW_QEMU} -L ${TARNWICK_SYSROOT})

# The package's architecture (cmake/package.cmake).
set(TARNWICK_DEBIAN_ARCH ${TW_DEBIAN_ARCH})
