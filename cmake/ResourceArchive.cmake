# tarnvex_resource_archive(<library> DIR <folder> FILES <files>... ARCHIVE <7z file> RESOURCE <rc line head>)
# Packs the listed files of <folder> at build time into a solid LZMA2 7z archive and makes the
# object library <library>, which embeds it as the resource "<rc line head>" (id and type) in
# every program linking it. The archive is remade when a listed file changes.
find_program(TARNVEX_7Z NAMES 7zz 7z REQUIRED)
function(tarnvex_resource_archive library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DIR;ARCHIVE;RESOURCE" "FILES")
  list(TRANSFORM arg_FILES PREPEND ${arg_DIR}/)
  add_custom_command(OUTPUT ${arg_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${arg_ARCHIVE}
    COMMAND ${TARNVEX_7Z} a -t7z -m0=lzma2 -mx=9 -ms=on -mtm- -mtc- -mta- -bd -bso0 -bsp0
            ${arg_ARCHIVE} .
    WORKING_DIRECTORY ${arg_DIR}
    DEPENDS ${arg_FILES}
    COMMENT "Packing ${arg_ARCHIVE}"
    VERBATIM)
  add_custom_target(${library}_archive DEPENDS ${arg_ARCHIVE})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${library}.rc)
  file(CONFIGURE OUTPUT ${rc} CONTENT "${arg_RESOURCE} \"${arg_ARCHIVE}\"\n")
  add_library(${library} OBJECT ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${arg_ARCHIVE})
  add_dependencies(${library} ${library}_archive)
endfunction()

# tarnvex_stage_files(FROM <folder> TO <folder> FILES <files>...)
# Copies the listed files of one folder into the build folder that an archive packs, each
# remade when its source changes.
function(tarnvex_stage_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "FROM;TO" "FILES")
  foreach(file IN LISTS arg_FILES)
    add_custom_command(OUTPUT ${arg_TO}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${arg_FROM}/${file} ${arg_TO}/${file}
      DEPENDS ${arg_FROM}/${file}
      VERBATIM)
  endforeach()
endfunction()
