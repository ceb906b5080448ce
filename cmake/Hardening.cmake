# Hardened programs, as Debian builds its packages with hardening=+all: on
# ELF systems with gcc or clang every program is a position-independent
# executable (PIE) with a stack protector and full RELRO (its relocations
# are all made at start-up, BIND_NOW, and then made read-only); optimised
# builds (Release, RelWithDebInfo, MinSizeRel) also take _FORTIFY_SOURCE=2,
# which works only with optimisation. The installed programs of a package
# are stripped as well (Packaging.cmake); tools/check-package checks all of
# it with readelf.
#
# Sanitizer and fuzzing builds go without: they check memory themselves, and
# AddressSanitizer does not work with _FORTIFY_SOURCE.
option(ZOLMAR_HARDEN "Build hardened programs (PIE, full RELRO, stack protector, _FORTIFY_SOURCE)" ON)

if(ZOLMAR_HARDEN AND NOT ZOLMAR_SANITIZE AND NOT ZOLMAR_FUZZ
   AND UNIX AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  # -U first, so that a compiler that sets a level of its own (Ubuntu's)
  # takes this one without a warning.
  add_compile_options(-fstack-protector-strong
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
