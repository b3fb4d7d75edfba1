# tw_add_listed_tests(PREFIX SCRIPT [PYTHON P] [LABEL L] [TIMEOUT S]
#                     [RESOURCE_LOCK L] [FIXTURES_REQUIRED F] ARGS ...):
# one CTest test per line that `P SCRIPT --list` prints ("NAME ARG..."),
# named PREFIX.NAME and run as `P SCRIPT ARGS... ARG...`, labelled L,
# skipped on status 77. P is ${TW_PYTHON3} and L e2e unless given. The
# scripts hold the one list of their cases; CTest takes it from them, and a
# change to the script configures the build again.
function(tw_add_listed_tests prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 arg ""
                        "PYTHON;LABEL;TIMEOUT;RESOURCE_LOCK;FIXTURES_REQUIRED" "ARGS")
  if(NOT arg_PYTHON)
    set(arg_PYTHON ${TW_PYTHON3})
  endif()
  if(NOT arg_LABEL)
    set(arg_LABEL e2e)
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  execute_process(COMMAND ${arg_PYTHON} ${script} --list
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${script} --list failed (${failed})")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    separate_arguments(words UNIX_COMMAND "${line}")
    list(POP_FRONT words name)
    add_test(NAME ${prefix}.${name} COMMAND ${arg_PYTHON} ${script} ${arg_ARGS} ${words})
    set_tests_properties(${prefix}.${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS ${arg_LABEL})
    if(arg_TIMEOUT)
      set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
    if(arg_RESOURCE_LOCK)
      set_tests_properties(${prefix}.${name} PROPERTIES RESOURCE_LOCK ${arg_RESOURCE_LOCK})
    endif()
    if(arg_FIXTURES_REQUIRED)
      set_tests_properties(${prefix}.${name} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED})
    endif()
  endforeach()
endfunction()
