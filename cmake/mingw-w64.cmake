# Cross-compiles for 64-bit Windows with Debian's mingw-w64, the variant
# with POSIX threads (g++-mingw-w64-x86-64-posix) that std::thread and
# std::mutex need. The C++ and GCC runtimes and winpthread are linked in
# (-static), so a program needs no DLL beyond the system's.
#
#   cmake --preset windows      (see CMakePresets.json)
#
# Test programs run through tools/wine-run, which starts Wine only inside
# the session that tools/wine-session makes with unshare: a private mount
# namespace in which /dev/null hides every serial device of this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

get_filename_component(zolmar_tools ${CMAKE_CURRENT_LIST_DIR}/../tools ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${zolmar_tools}/wine-run)
