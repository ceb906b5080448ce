# Installing zolmar and building its Debian package.
#
#   cmake --install build --prefix P   installs under P: bin/zolmar and
#       bin/zolmar-sim (their own install rules), share/man/man1/zolmar.1
#       and zolmar-sim.1, share/doc/zolmar/ with the README, the documents
#       and examples/DEMO.TXT.
#   cd build && cpack -G DEB           builds zolmar_<version>_<arch>.deb for
#       /usr, with the binaries stripped.
#
# The manual pages are installed gzipped (as Debian wants them) when gzip is
# there, else as they are; man reads both.

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# --- Manual pages ---------------------------------------------------------

set(zolmar_man_pages
    ${CMAKE_SOURCE_DIR}/docs/zolmar.1
    ${CMAKE_SOURCE_DIR}/docs/zolmar-sim.1
    ${CMAKE_SOURCE_DIR}/docs/zolmar-dump.1)

find_program(ZOLMAR_GZIP gzip)
option(ZOLMAR_GZIP_MAN_PAGES "Install the manual pages gzipped" ON)

if(ZOLMAR_GZIP AND ZOLMAR_GZIP_MAN_PAGES)
  set(man_outputs)
  foreach(page IN LISTS zolmar_man_pages)
    get_filename_component(name ${page} NAME)
    set(copy ${CMAKE_BINARY_DIR}/man/${name})
    # -n keeps the name and time out of the header, so the same page gives
    # the same bytes on every build.
    add_custom_command(
      OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${copy}
      COMMAND ${ZOLMAR_GZIP} -9nf ${copy}
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${name}"
      VERBATIM)
    list(APPEND man_outputs ${copy}.gz)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_outputs})
  install(FILES ${man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${zolmar_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# A manual page that groff warns about renders wrongly somewhere; the check
# runs with the other tests, and mandoc's stricter one too where it is
# installed (package mandoc).
find_program(ZOLMAR_GROFF groff)
find_program(ZOLMAR_MANDOC mandoc)
if(BUILD_TESTING)
  foreach(page IN LISTS zolmar_man_pages)
    get_filename_component(name ${page} NAME)
    if(ZOLMAR_GROFF)
      add_test(NAME man_page_${name}
               COMMAND ${ZOLMAR_GROFF} -man -Tutf8 -ww -z ${page})
      set_tests_properties(man_page_${name} PROPERTIES
                           FAIL_REGULAR_EXPRESSION "warning|error")
    endif()
    if(ZOLMAR_MANDOC)
      add_test(NAME man_page_lint_${name}
               COMMAND ${ZOLMAR_MANDOC} -Tlint -Wwarning ${page})
    endif()
  endforeach()
endif()

# --- Documents and the example --------------------------------------------

file(GLOB zolmar_documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${zolmar_documents}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/DEMO.TXT
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# --- Debian package -------------------------------------------------------

set(ZOLMAR_PACKAGE_MAINTAINER "zolmar maintainers <zolmar@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

# The values below reach CPack as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZOLMAR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "message memory compiler and loader for ZOLMAR operator terminals")
# Debian wants the long description in lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "zolmar compiles a plain-text message file (NAME.TXT) into the 28672-byte
flash EPROM image of a ZOLMAR operator terminal (NAME.EPR) and downloads
it over a serial port at 4800 bit/s, showing its fixed Italian screens in
an 80x25 text terminal.

The package also holds zolmar-sim, which plays the terminal on a
pseudo-terminal, so that a download can be tried without the hardware.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZOLMAR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The dependencies come from dpkg-shlibdeps (package dpkg-dev), which needs
# the file command to find the binaries. Without them the package depends on
# the libraries as Debian 12 released them, which any binary built there
# needs at most.
find_program(ZOLMAR_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(ZOLMAR_FILE file)
if(ZOLMAR_DPKG_SHLIBDEPS AND ZOLMAR_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.36), libgcc-s1 (>= 12), libstdc++6 (>= 12)")
endif()

# A source archive of the repository without build folders or git.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build[^/]*/" "/\\.cache/"
    "\\.EPR$")

include(CPack)
