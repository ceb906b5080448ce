# The Windows build's zip, in place of the Debian package:
#
#   cmake --preset windows -B build-zip -DBUILD_TESTING=OFF
#   cmake --build build-zip && (cd build-zip && cpack -G ZIP)
#
# gives zolmar-<version>-win64.zip. Its folder zolmar-<version>-win64 holds
# the programs (zolmar.exe and zolmar-dump.exe, which need no DLL beyond the
# system's, with their version resources and manifests), their manual pages
# as HTML (zolmar.html, zolmar-dump.html) and as text in ASCII with CR LF
# line ends (zolmar.txt, zolmar-dump.txt), each with its WINDOWS section
# first, README.md and LICENSE.txt with CR LF line ends, and
# examples\DEMO.TXT. The pages are rendered while building, by mandoc
# (HTML) and groff (text); without either the configure step stops, since
# a zip without its pages is no zip for users. Included by Packaging.cmake.

# The programs of ZOLMAR_PROGRAMS that this build has: zolmar-sim is for
# Linux alone.
set(zolmar_windows_programs)
foreach(program IN LISTS ZOLMAR_PROGRAMS)
  if(TARGET ${program})
    list(APPEND zolmar_windows_programs ${program})
  endif()
endforeach()
install(TARGETS ${zolmar_windows_programs} RUNTIME DESTINATION .)

include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)

find_program(ZOLMAR_GROFF groff)
find_program(ZOLMAR_MANDOC mandoc)
if(NOT ZOLMAR_GROFF OR NOT ZOLMAR_MANDOC)
  message(FATAL_ERROR "The zip's manual pages need groff (package groff-base) "
                      "and mandoc (package mandoc): install them")
endif()
set(zolmar_page_renderings)
foreach(program IN LISTS zolmar_windows_programs)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  set(windows_page ${CMAKE_BINARY_DIR}/man/windows/${program}.1)
  set(text ${CMAKE_BINARY_DIR}/man/${program}.txt)
  set(html ${CMAKE_BINARY_DIR}/man/${program}.html)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${program}.1.in ${page} @ONLY)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man/windows)
  add_custom_command(
    OUTPUT ${text} ${html} ${windows_page}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${ZOLMAR_GROFF} -DMANDOC=${ZOLMAR_MANDOC}
            -DPAGE=${page} -DWINDOWS_PAGE=${windows_page} -DTEXT=${text}
            -DHTML=${html} -P ${CMAKE_CURRENT_LIST_DIR}/WindowsManPage.cmake
    DEPENDS ${page} ${CMAKE_CURRENT_LIST_DIR}/WindowsManPage.cmake
            ${CMAKE_CURRENT_LIST_DIR}/ascii-names.tmac
    COMMENT "Rendering the manual page ${program}.1 as text and HTML"
    VERBATIM)
  list(APPEND zolmar_page_renderings ${text} ${html})
  install(FILES ${text} ${html} DESTINATION .)
endforeach()
add_custom_target(manual_page_renderings ALL DEPENDS ${zolmar_page_renderings})

# Notepad before Windows 10 1809 shows LF-only text as one line.
function(zolmar_crlf_copy source copy)
  file(READ ${source} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${copy} "${text}")
endfunction()
zolmar_crlf_copy(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/zip/README.md)
zolmar_crlf_copy(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/zip/LICENSE.txt)
install(FILES ${CMAKE_BINARY_DIR}/zip/README.md ${CMAKE_BINARY_DIR}/zip/LICENSE.txt
        DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/examples/DEMO.TXT DESTINATION examples)

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zolmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
