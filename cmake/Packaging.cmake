# Installing zolmar and building its Debian package.
#
#   cmake --install build --prefix P   installs under P: the programs in
#       bin/, their manual pages in share/man/man1/, and in
#       share/doc/zolmar/ the README, the copyright (the MIT licence), the
#       changelog and examples/DEMO.TXT.
#   cmake --install build --strip ...  the same with the programs stripped.
#   cd build && cpack -G DEB           builds zolmar_<version>_<arch>.deb for
#       /usr, with the programs stripped.
#
# The manual pages and the changelog are installed gzipped (as Debian wants
# them) when gzip is there, else as they are; man and zless read both.

include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# --- Programs -------------------------------------------------------------

# Every program of the package: a target of this build, with its manual page
# in docs/NAME.1.in. A new program needs only its name added here.
set(ZOLMAR_PROGRAMS zolmar zolmar-sim zolmar-dump)

if(NOT WIN32)
  install(TARGETS ${ZOLMAR_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# A stripped install (--strip, and the package) also drops the compilers'
# notes, as Debian's own packaging does; CMake's strip leaves them.
if(CMAKE_STRIP AND UNIX AND NOT APPLE)
  foreach(program IN LISTS ZOLMAR_PROGRAMS)
    set(installed
        "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                          --remove-section=.note \"${installed}\")
endif()")
  endforeach()
endif()

# --- The release ----------------------------------------------------------

# NEWS.md records every release, newest first, each under a heading
# "## VERSION (YYYY-MM-DD)" with its changes as "- " items; a section
# without a date ("## Not released yet") holds the changes since. The
# newest dated section must be the version that project() sets; its date
# dates the manual pages, and the dated sections make the package's
# changelog in Debian's format.
set(ZOLMAR_PACKAGE_MAINTAINER "zolmar maintainers <zolmar@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

# The day of the week of YEAR-MONTH-DAY, as Debian's changelog names it
# (Zeller's congruence).
function(zolmar_weekday year month day result)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR index "(${day} + (13 * (${month} + 1)) / 5 + ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  list(GET days ${index} name)
  set(${result} ${name} PARENT_SCOPE)
endfunction()

# Reads NEWS, sets ZOLMAR_RELEASE_DATE (YYYY-MM-DD of the newest release)
# and writes its dated sections to CHANGELOG in Debian's format: an item's
# lines as "  * " and "    " lines, without Markdown's backticks.
function(zolmar_changelog_from_news news changelog)
  file(READ ${news} news_text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
  # One list element a line: a semicolon of the text stands in as a
  # control character meanwhile, so that it splits nothing.
  string(ASCII 1 semicolon)
  string(REPLACE ";" "${semicolon}" news_text "${news_text}")
  string(REPLACE "\n" ";" lines "${news_text}")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(text "")
  set(entry "")
  set(newest "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ")
      if(entry)
        string(APPEND text "${entry}\n -- ${trailer}\n\n")
        set(entry "")
      endif()
      if(line MATCHES "^## ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
        set(version ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_2})
        set(month ${CMAKE_MATCH_3})
        set(day ${CMAKE_MATCH_4})
        if(NOT newest)
          set(newest ${version})
          set(ZOLMAR_RELEASE_DATE ${year}-${month}-${day} PARENT_SCOPE)
        endif()
        math(EXPR month_index "${month} - 1")
        list(GET months ${month_index} month_name)
        math(EXPR month_number "${month}")
        math(EXPR day_number "${day}")
        zolmar_weekday(${year} ${month_number} ${day_number} weekday)
        set(trailer "${ZOLMAR_PACKAGE_MAINTAINER}  ${weekday}, ${day} ${month_name} ${year} 12:00:00 +0000")
        set(entry "zolmar (${version}) unstable; urgency=medium\n\n")
      endif()
    elseif(entry)
      string(REPLACE "`" "" line "${line}")
      string(REPLACE "${semicolon}" ";" line "${line}")
      if(line MATCHES "^- (.*)$")
        set(line "  * ${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  (.+)$")
        set(line "    ${CMAKE_MATCH_1}")
      elseif(line STREQUAL "")
        continue()
      else()
        message(FATAL_ERROR "${news}: a release's section holds only \"- \" items: ${line}")
      endif()
      string(LENGTH "${line}" length)
      if(length GREATER 80)
        message(FATAL_ERROR "${news}: a line of the changelog would be over 80 columns: ${line}")
      endif()
      string(REPLACE ";" "${semicolon}" line "${line}")
      string(APPEND entry "${line}\n")
    endif()
  endforeach()
  if(entry)
    string(APPEND text "${entry}\n -- ${trailer}\n")
  endif()
  if(NOT newest)
    message(FATAL_ERROR "${news} has no section \"## VERSION (YYYY-MM-DD)\"")
  endif()
  if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR
      "The newest release in ${news} is ${newest}, but project() sets "
      "${PROJECT_VERSION}: give the section of its changes that version "
      "and its date.")
  endif()
  string(REPLACE "${semicolon}" ";" text "${text}")
  file(WRITE ${changelog}.new "${text}")
  configure_file(${changelog}.new ${changelog} COPYONLY)
endfunction()

set(zolmar_changelog ${CMAKE_BINARY_DIR}/debian/changelog)
zolmar_changelog_from_news(${CMAKE_SOURCE_DIR}/NEWS.md ${zolmar_changelog})

# What every package says of the tool in one line.
set(ZOLMAR_SUMMARY
    "message memory compiler and loader for ZOLMAR operator terminals")

# LICENSE's facts, for every package that names them: its first line, the
# licence's name (ZOLMAR_LICENCE); its copyright line's years and holder
# (ZOLMAR_COPYRIGHT); the text after that line (ZOLMAR_LICENCE_BODY).
function(zolmar_read_licence license)
  file(READ ${license} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  if(NOT text MATCHES "^([^\n]+)\n\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR
      "${license} does not start with the licence's name and a line \"Copyright (c) ...\"")
  endif()
  set(ZOLMAR_LICENCE ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(ZOLMAR_COPYRIGHT ${CMAKE_MATCH_2} PARENT_SCOPE)
  set(ZOLMAR_LICENCE_BODY "${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

zolmar_read_licence(${CMAKE_SOURCE_DIR}/LICENSE)

# The Windows build makes a zip instead (cpack -G ZIP).
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
  return()
endif()

# --- Compressed documents -------------------------------------------------

find_program(ZOLMAR_GZIP gzip)
option(ZOLMAR_GZIP_DOCS "Install the manual pages and the changelog gzipped" ON)

# Installs FILE, a file of the build folder, into DESTINATION: gzipped next
# to itself at build time where gzip is at hand, else as it is. -n keeps the
# name and time out of the header, so the same file gives the same bytes on
# every build.
function(zolmar_install_document file destination)
  if(ZOLMAR_GZIP AND ZOLMAR_GZIP_DOCS)
    get_filename_component(name ${file} NAME)
    add_custom_command(
      OUTPUT ${file}.gz
      COMMAND ${ZOLMAR_GZIP} -9nkf ${file}
      DEPENDS ${file}
      COMMENT "Compressing ${name}"
      VERBATIM)
    set_property(GLOBAL APPEND PROPERTY zolmar_compressed_documents ${file}.gz)
    install(FILES ${file}.gz DESTINATION ${destination})
  else()
    install(FILES ${file} DESTINATION ${destination})
  endif()
endfunction()

# --- Manual pages ---------------------------------------------------------

# Each page is configured into the build folder with the version and the
# release date on its .TH line; the checks and the install take that copy.
set(zolmar_man_pages)
foreach(program IN LISTS ZOLMAR_PROGRAMS)
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${program}.1.in ${page} @ONLY)
  zolmar_install_document(${page} ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND zolmar_man_pages ${page})
endforeach()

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

# --- The user's documents -------------------------------------------------

# What a user of the installed tool reads; the developers' documents stay in
# the repository.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/DEMO.TXT
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The licence as Debian's machine-readable copyright file, made from LICENSE:
# its copyright line, and its text with each line indented by one space and
# each empty line written as " .".
function(zolmar_configure_copyright template output)
  string(STRIP "${ZOLMAR_LICENCE_BODY}" body)
  string(REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  set(ZOLMAR_LICENSE_TEXT " ${body}")
  configure_file(${template} ${output} @ONLY)
endfunction()

zolmar_configure_copyright(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in
  ${CMAKE_BINARY_DIR}/debian/copyright)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

zolmar_install_document(${zolmar_changelog} ${CMAKE_INSTALL_DOCDIR})

get_property(zolmar_compressed_documents GLOBAL
             PROPERTY zolmar_compressed_documents)
if(zolmar_compressed_documents)
  add_custom_target(compressed_documents ALL
                    DEPENDS ${zolmar_compressed_documents})
endif()

# --- Debian package -------------------------------------------------------

# The values below reach CPack as they are written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZOLMAR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${ZOLMAR_SUMMARY})
# Debian wants the long description in lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "zolmar compiles a plain-text message file (NAME.TXT) into the 28672-byte
flash EPROM image of a ZOLMAR operator terminal (NAME.EPR) and downloads
it over a serial port at 4800 bit/s, showing its fixed Italian screens in
an 80x25 text terminal.

The package also holds zolmar-sim, which plays the terminal on a
pseudo-terminal, so that a download can be tried without the hardware, and
zolmar-dump, which shows what an image file holds and turns it back into a
message file.")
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
