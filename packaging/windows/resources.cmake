# The resources of tarnwick.exe: the icon painted by a host build's
# tools/paint_icon (TARNWICK_ICON_ICO, as the font and the photograph come
# from there), the version of project(), and the manifest.
set(TARNWICK_ICON_ICO "" CACHE FILEPATH
    "The program's .ico, painted by a host build (<host build>/icons/tarnwick.ico)")
if(NOT TARNWICK_ICON_ICO)
  message(FATAL_ERROR "The Windows build takes its icon from a host build: "
          "-DTARNWICK_ICON_ICO=<host build>/icons/tarnwick.ico")
endif()
tw_require_file(TARNWICK_ICON_ICO "the program's icon, painted by a host build")

set(TW_ICON_ICO ${TARNWICK_ICON_ICO})
set(TW_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," TW_VERSION_COMMAS ${TW_VERSION_QUAD})
set(tw_res_dir ${CMAKE_BINARY_DIR}/packaging/windows)
set(TW_MANIFEST ${tw_res_dir}/tarnwick.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwick.manifest ${TW_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tarnwick.rc.in ${tw_res_dir}/tarnwick.rc @ONLY)
target_sources(tarnwick PRIVATE ${tw_res_dir}/tarnwick.rc)
# windres reads the icon and the manifest: a new one rebuilds the resources.
set_source_files_properties(${tw_res_dir}/tarnwick.rc PROPERTIES
                            OBJECT_DEPENDS "${TW_ICON_ICO};${TW_MANIFEST}")
