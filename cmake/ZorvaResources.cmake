# zorva_add_resources(<target> NAME <list name> ENTRIES <NAME> <TYPE> <file> [<NAME> <TYPE> <file> ...])
#
# Compiles the files into <target> as resources, found at run time with FindResource and
# TResourceStream under the handle of the module the target builds. TYPE is RCDATA,
# BITMAP or ICON (PNG or BMP), or FORM (a text form description, .zfm). Relative file
# names are taken from the calling directory. rescomp runs at build time and again
# whenever one of the files changes; a file that does not fit its type fails the build.
#
#   zorva_add_resources(Zorva_Database_D NAME dbforms ENTRIES
#     TZVFILTERDIALOG FORM forms/flt_dlg.zfm
#     ZV_FILTER       BITMAP res/filter.png)
#
# The target must be an executable or a shared (or module) library: a static library's
# registration object would be dropped by the linker, as nothing refers to it.
function(zorva_add_resources target)
  cmake_parse_arguments(R "" "NAME" "ENTRIES" ${ARGN})
  if(NOT TARGET ${target})
    message(FATAL_ERROR "zorva_add_resources: no target ${target}")
  endif()
  if(NOT R_NAME MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "zorva_add_resources(${target}): NAME must be letters, digits and _")
  endif()
  get_target_property(kind ${target} TYPE)
  if(NOT kind MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    message(FATAL_ERROR "zorva_add_resources(${target}): resources belong in an executable or a shared library, not a ${kind}")
  endif()
  list(LENGTH R_ENTRIES count)
  math(EXPR rest "${count} % 3")
  if(count EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "zorva_add_resources(${target}): ENTRIES must be NAME TYPE file triples")
  endif()

  set(args)
  set(files)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR t "${i} + 1")
    math(EXPR f "${i} + 2")
    list(GET R_ENTRIES ${i} res_name)
    list(GET R_ENTRIES ${t} res_type)
    list(GET R_ENTRIES ${f} res_file)
    get_filename_component(res_file "${res_file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND args ${res_name} ${res_type} "${res_file}")
    list(APPEND files "${res_file}")
  endforeach()

  set(out "${CMAKE_CURRENT_BINARY_DIR}/zorva_resources/${target}_${R_NAME}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/zorva_resources"
    COMMAND zorva_rescomp -o "${out}" -n ${R_NAME} ${args}
    DEPENDS zorva_rescomp ${files}
    COMMENT "Compiling resources ${R_NAME} of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  # The generated source needs only the resource declarations, not the target's own links.
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES
    INCLUDE_DIRECTORIES "${PROJECT_SOURCE_DIR}/platform")
endfunction()
