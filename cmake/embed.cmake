# tw_embed(TARGET SYMBOL FILE): compiles FILE's bytes into TARGET as
#   extern const unsigned char SYMBOL[]; extern const unsigned long SYMBOL_size;
# regenerated whenever FILE changes.
function(tw_embed target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DSYMBOL=${symbol}
            -P "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    DEPENDS "${abs}" "${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake"
    COMMENT "Embedding ${file}"
    VERBATIM)
  # The rule for a custom command's output belongs to the directory that adds
  # it; this target carries it when TARGET lives in another directory.
  add_custom_target(tw_embed_${symbol} DEPENDS "${out}")
  add_dependencies(${target} tw_embed_${symbol})
  # Before CMake 3.20 a generated file is known as such only in the folder
  # whose rule makes it: the target's folder is told here.
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
  target_sources(${target} PRIVATE "${out}")
endfunction()
