# GoogleTest for the test programs. A native build takes the system's
# (libgtest-dev); a cross build compiles Debian's googletest sources for its
# target.
#
# Test discovery runs each test program to list its tests. In a cross build
# that goes through CMAKE_CROSSCOMPILING_EMULATOR, which works only inside
# the session ctest is run in, so there it waits for ctest (PRE_TEST) instead
# of running right after the build.
if(CMAKE_CROSSCOMPILING)
  set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources, built for the target")
  set(BUILD_GMOCK OFF CACHE BOOL "Build GoogleMock for the target")
  set(INSTALL_GTEST OFF CACHE BOOL "Install the GoogleTest built for the target")
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
