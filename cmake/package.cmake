# Packages, made with CPack from what cmake --install installs:
#   Linux:   cd build && cpack -G DEB          -> tarnwick_<version>_<arch>.deb
#   Windows: cd build-windows && cpack -G ZIP  -> tarnwick-<version>-windows.zip
# The version is the project() version of the top CMakeLists.txt. The web
# page has no package: its folder is published as it is.
if(NOT TARGET tarnwick OR TARNWICK_BACKEND STREQUAL "web")
  return()
endif()

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen demo with a waving photograph and a motion-blurred cursor")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_CONTACT}")  # cmake/install.cmake
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})

if(WIN32)
  # The zip: tarnwick-<version>-windows/ with tarnwick.exe and README.txt.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-windows)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

# Resolve every symbol at start and keep the relocations read-only (what
# Debian's hardening asks of a program).
target_link_options(tarnwick PRIVATE LINKER:-z,relro LINKER:-z,now)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(TARNWICK_DEBIAN_ARCH)
  # A cross build's (cmake/debian-cross.cmake), not the building machine's.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TARNWICK_DEBIAN_ARCH})
  # Its package is made in the target's Debian tree, where dpkg-shlibdeps
  # finds the libraries' packages (tools/cross_root.sh), and that tree has
  # no cross compiler: the install takes the build as it is, and does not
  # build first.
  set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
endif()
# A demo, not a game: Debian keeps its games' programs in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out from the binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Tarnwick switches the display to 640x480, covers it with one borderless
window and draws frames as fast as it can: a photograph waving in narrow
vertical strips, its own grey arrow cursor with a motion-blurred trail made
by coverage with hatch masks rather than blending, and a frame-rate
counter. A left click ends it and puts the display mode back; any other
mouse button turns the trail off and on.")
include(CPack)
