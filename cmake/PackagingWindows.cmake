# The Windows build's zip, in place of the Debian package:
#
#   cmake --build build-windows && cd build-windows && cpack -G ZIP
#
# gives zolmar-<version>-win64.zip. Its folder zolmar-<version>-win64 holds
# the programs (zolmar.exe and zolmar-dump.exe, which need no DLL beyond the
# system's), their manual pages as text (zolmar.txt, zolmar-dump.txt: UTF-8
# with CR LF line ends, rendered by groff while building), README.md,
# LICENSE.txt and examples\DEMO.TXT. Included by Packaging.cmake.

# The programs of ZOLMAR_PROGRAMS that this build has: zolmar-sim is for
# Linux alone.
set(zolmar_windows_programs)
foreach(program IN LISTS ZOLMAR_PROGRAMS)
  if(TARGET ${program})
    list(APPEND zolmar_windows_programs ${program})
  endif()
endforeach()
install(TARGETS ${zolmar_windows_programs} RUNTIME DESTINATION .)

find_program(ZOLMAR_GROFF groff)
if(ZOLMAR_GROFF)
  set(zolmar_page_texts)
  foreach(program IN LISTS zolmar_windows_programs)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    set(text ${CMAKE_BINARY_DIR}/man/${program}.txt)
    configure_file(${CMAKE_SOURCE_DIR}/docs/${program}.1.in ${page} @ONLY)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${ZOLMAR_GROFF} -DPAGE=${page}
              -DTEXT=${text} -P ${CMAKE_CURRENT_LIST_DIR}/ManPageText.cmake
      DEPENDS ${page} ${CMAKE_CURRENT_LIST_DIR}/ManPageText.cmake
      COMMENT "Rendering the manual page ${program}.1 as text"
      VERBATIM)
    list(APPEND zolmar_page_texts ${text})
    install(FILES ${text} DESTINATION .)
  endforeach()
  add_custom_target(manual_page_texts ALL DEPENDS ${zolmar_page_texts})
else()
  message(WARNING "groff is not installed (package groff-base): the zip will "
                  "hold no manual pages")
endif()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${CMAKE_SOURCE_DIR}/examples/DEMO.TXT DESTINATION examples)

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zolmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
