# Cross build for 32-bit ARM Linux with hardware floating point (armhf:
# Raspberry Pi OS 32-bit and Debian's armhf) with Debian's
# g++-arm-linux-gnueabihf; the tests run under qemu-arm. How to use it:
# cmake/debian-cross.cmake.
set(TW_CROSS_TRIPLET arm-linux-gnueabihf)
set(TW_CROSS_PROCESSOR arm)
set(TW_CROSS_QEMU qemu-arm)
set(TW_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
