# Fails when an end-to-end test that measures time runs without the lock
# e2e_timing: one whose body arms a 20-second window (expectExpiryWindow),
# reads the stream's pace (streamSeconds) or loads the machine (CpuLoad).
#
#   cmake -DCTEST=ctest -DBUILD=build -DSOURCES=tests/e2e -P timing_lock_check.cmake
cmake_minimum_required(VERSION 3.22)

set(measures "expectExpiryWindow\\(|streamSeconds\\(|CpuLoad ")

# The TEST bodies of the sources, by the suite and name gtest gives them; a
# body ends at the first line that starts with "}".
set(timed)
file(GLOB sources ${SOURCES}/*_test.cc)
foreach(source ${sources})
  file(STRINGS ${source} lines)
  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
      set(current "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    elseif(line MATCHES "^}")
      set(current "")
    elseif(current AND line MATCHES "${measures}")
      list(APPEND timed ${current})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES timed)
if(NOT timed)
  message(FATAL_ERROR "no test in ${SOURCES} measures time: the check is stale")
endif()

execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only=json-v1
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD}")
endif()
string(JSON tests GET "${listing}" tests)

# The names ctest lists, in its order (a test's own name is the one
# indented least); a parameterised test carries its instance's prefix and
# suffix around the suite and name.
string(REGEX MATCHALL "\n      \"name\" : \"[^\"]*\"" entries "${listing}")
set(listed)
foreach(entry ${entries})
  string(REGEX REPLACE ".*\"name\" : \"([^\"]*)\"" "\\1" name "${entry}")
  list(APPEND listed "${name}")
endforeach()

# Whether the test at `index` in ctest's list runs under the lock.
function(under_lock index name result)
  string(JSON listedName GET "${tests}" ${index} name)
  if(NOT listedName STREQUAL name)
    message(FATAL_ERROR "ctest's list is not read right: ${listedName} at ${index}")
  endif()
  string(JSON properties GET "${tests}" ${index} properties)
  string(JSON entries LENGTH "${properties}")
  math(EXPR last "${entries} - 1")
  foreach(entry RANGE ${last})
    string(JSON property GET "${properties}" ${entry} name)
    string(JSON value GET "${properties}" ${entry} value)
    if(property STREQUAL "RESOURCE_LOCK" AND value MATCHES "\"e2e_timing\"")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

set(failed FALSE)
foreach(test ${timed})
  set(found FALSE)
  set(index 0)
  foreach(name ${listed})
    if(name MATCHES "(^|/)${test}(/|$)")
      set(found TRUE)
      under_lock(${index} ${name} locked)
      if(NOT locked)
        message(SEND_ERROR "${name} measures time but runs without the lock")
        set(failed TRUE)
      endif()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  if(NOT found)
    message(SEND_ERROR "${test} measures time but ctest does not list it")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "run those tests under RESOURCE_LOCK e2e_timing")
endif()
list(LENGTH timed checked)
message(STATUS "${checked} tests that measure time run under the lock")
