# Cross build for 64-bit ARM Linux (arm64: Raspberry Pi OS 64-bit and other
# arm64 Debian systems) with Debian's g++-aarch64-linux-gnu; the tests run
# under qemu-aarch64. How to use it: cmake/debian-cross.cmake.
set(TW_CROSS_TRIPLET aarch64-linux-gnu)
set(TW_CROSS_PROCESSOR aarch64)
set(TW_CROSS_QEMU qemu-aarch64)
set(TW_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
