# What Windows reads of each Windows program: a version resource (the
# project's version, the product's name, the program's description, the
# copyright and licence; Explorer shows them under Properties, "Details")
# and an application manifest (cmake/program.manifest: run as invoked,
# written for Windows 10 and 11), compiled by windres from
# cmake/program.rc.in. The description is the NAME line of the program's
# manual page. Included by PackagingWindows.cmake with the programs'
# targets in zolmar_windows_programs.

enable_language(RC)

foreach(program IN LISTS zolmar_windows_programs)
  set(page_source ${CMAKE_SOURCE_DIR}/docs/${program}.1.in)
  file(STRINGS ${page_source} name_line REGEX "^${program} \\\\- ")
  if(NOT name_line)
    message(FATAL_ERROR "${page_source} has no NAME line \"${program} \\- ...\"")
  endif()
  string(REGEX REPLACE "^${program} \\\\- " "" description "${name_line}")
  string(SUBSTRING "${description}" 0 1 first)
  string(SUBSTRING "${description}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(ZOLMAR_RC_DESCRIPTION "${first}${rest}")
  set(ZOLMAR_RC_PROGRAM ${program})
  set(ZOLMAR_RC_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/program.manifest)
  set(rc ${CMAKE_BINARY_DIR}/resources/${program}.rc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/program.rc.in ${rc} @ONLY)
  target_sources(${program} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES
                              OBJECT_DEPENDS ${ZOLMAR_RC_MANIFEST})
endforeach()
