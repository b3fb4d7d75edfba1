# cmake --install build --prefix P: the program in P/bin, its manual page and
# copyright notice, and on a freedesktop system its menu entry and icons under
# P/share. The Windows build installs tarnwick.exe and a README at the top of
# P, as its zip holds them (cmake/package.cmake). The web build installs its
# page, the three files a static file server publishes, at the top of P.
include(GNUInstallDirs)

if(NOT TARGET tarnwick)
  return()
endif()

if(TARNWICK_BACKEND STREQUAL "web")
  install(FILES ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/tarnwick.js
                ${CMAKE_BINARY_DIR}/tarnwick.wasm DESTINATION .)
  return()
endif()
if(WIN32)
  install(TARGETS tarnwick RUNTIME DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)
  return()
endif()
install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Who answers for the package: its Maintainer field and the changelog's
# signature (cmake/package.cmake).
set(TARNWICK_CONTACT "The Tarnwick developers <tarnwick@users.noreply.invalid>")
# The day this version was made, as the changelog signs it; the manual page
# gives it as YYYY-MM-DD.
set(TARNWICK_DATE "Wed, 23 Dec 2026 12:00:00 +0000")
if(NOT TARNWICK_DATE MATCHES "^[A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "TARNWICK_DATE is not a changelog date: ${TARNWICK_DATE}")
endif()
set(tw_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND tw_months "${CMAKE_MATCH_2}" tw_month)
math(EXPR tw_month "${tw_month} + 1")
if(tw_month LESS 10)
  set(tw_month 0${tw_month})
endif()
set(TARNWICK_DAY ${CMAKE_MATCH_3}-${tw_month}-${CMAKE_MATCH_1})

# The manual page and the changelog carry the project's version; both are
# installed compressed, as Debian keeps them (gzip -n: no name or time
# stamp, so the same sources give the same bytes).
set(tw_doc_dir ${CMAKE_BINARY_DIR}/packaging)
set(tw_doc_outputs)
foreach(doc tarnwick.6 changelog)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${doc}.in ${tw_doc_dir}/${doc} @ONLY)
  add_custom_command(
    OUTPUT ${tw_doc_dir}/${doc}.gz
    COMMAND gzip -9nkf ${tw_doc_dir}/${doc}
    DEPENDS ${tw_doc_dir}/${doc}
    COMMENT "Compressing ${doc}"
    VERBATIM)
  list(APPEND tw_doc_outputs ${tw_doc_dir}/${doc}.gz)
endforeach()
add_custom_target(tarnwick_docs ALL DEPENDS ${tw_doc_outputs})
install(FILES ${tw_doc_dir}/tarnwick.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${tw_doc_dir}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

if(APPLE)
  return()
endif()
# The icons are painted by tools/paint_icon at build time; a cross build,
# which cannot run it, takes them from a host build.
set(TARNWICK_ICON_DIR "" CACHE PATH
    "Painted icons, <size>x<size>/tarnwick.png (icons/ of a host build); empty: paint them here")
if(TARNWICK_ICON_DIR)
  set(tw_icon_dir ${TARNWICK_ICON_DIR})
elseif(TARGET tarnwick_icons)
  set(tw_icon_dir ${CMAKE_BINARY_DIR}/icons)
else()
  message(FATAL_ERROR "A cross build takes the icons from a host build: "
          "-DTARNWICK_ICON_DIR=<host build>/icons")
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

foreach(size ${TARNWICK_ICON_SIZES})
  install(FILES ${tw_icon_dir}/${size}x${size}/tarnwick.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
