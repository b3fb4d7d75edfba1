# tw_require_file(OPTION WHAT [SIZE BYTES]): stops the configure when the
# file that the cache option OPTION names is missing, is a folder, or (with
# SIZE) does not have that many bytes. The error names the option and the
# path, so that the fix is one -DOPTION=... away; a build that only stopped
# later, at the rule that reads the file, would name neither.
function(tw_require_file option what)
  cmake_parse_arguments(arg "" "SIZE" "" ${ARGN})
  set(path "${${option}}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${option}: no such file '${path}' (${what}); "
            "name the right one with -D${option}=FILE")
  endif()
  if(IS_DIRECTORY "${path}")
    message(FATAL_ERROR "${option}: '${path}' is a folder, not a file (${what}); "
            "name the file with -D${option}=FILE")
  endif()
  if(DEFINED arg_SIZE)
    file(SIZE "${path}" size)
    if(NOT size EQUAL arg_SIZE)
      message(FATAL_ERROR "${option}: '${path}' has ${size} bytes, not the ${arg_SIZE} "
              "of ${what}")
    endif()
  endif()
endfunction()
