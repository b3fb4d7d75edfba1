# cmake --install build --prefix P: the program in P/bin, and on a freedesktop
# system its menu entry and icons under P/share.
include(GNUInstallDirs)

if(NOT TARGET tarnwick)
  return()
endif()
install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32 OR APPLE OR NOT TARGET tarnwick_icons)
  return()
endif()

# The entry starts the program by its full installed path, so it works
# whether or not P/bin is on the PATH. The prefix is only known when the
# install runs (--prefix may differ from the configured one), so the entry is
# written then, under DESTDIR when one is given.
set(tw_desktop_in ${CMAKE_SOURCE_DIR}/packaging/tarnwick.desktop.in)
set(tw_desktop_out ${CMAKE_BINARY_DIR}/packaging/tarnwick.desktop)
install(CODE "
  set(TW_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarnwick\")
  configure_file(\"${tw_desktop_in}\" \"${tw_desktop_out}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${tw_desktop_out}\")
")

# Painted by tools/paint_icon at build time.
foreach(size ${TARNWICK_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tarnwick.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
