# Keeps the lock e2e_timing on the end-to-end tests that must take turns,
# and on those alone. The sources say which they are, by what a TEST body
# does:
#  - it reads the stream's pace (streamSeconds): the pace is wall-clock time
#    between bytes, and a machine loaded beside the test stretches it;
#  - it loads the machine (CpuLoad): it would stretch a pace measured beside
#    it, and two loads at once would spin more threads than the suite may.
# A 20-second timeout (expectExpiryWindow) needs no lock: the tool counts it
# in PC clock ticks, which a busy machine moves by far less than the
# test's window allows, so those tests run beside the others. A test under
# the lock that does neither makes the suite wait for nothing, and fails
# the check too.
#
#   cmake -DCTEST=ctest -DBUILD=build -DSOURCES=tests/e2e -P timing_lock_check.cmake
cmake_minimum_required(VERSION 3.22)

set(takesTurns "streamSeconds\\(|CpuLoad ")

# The TEST bodies of the sources, by the suite and name gtest gives them; a
# body ends at the first line that starts with "}".
set(e2e)
set(timed)
file(GLOB sources ${SOURCES}/*_test.cc)
foreach(source ${sources})
  file(STRINGS ${source} lines)
  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^TEST(_F|_P)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\)")
      set(current "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
      list(APPEND e2e ${current})
    elseif(line MATCHES "^}")
      set(current "")
    elseif(current AND line MATCHES "${takesTurns}")
      list(APPEND timed ${current})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES timed)
if(NOT timed)
  message(FATAL_ERROR "no test in ${SOURCES} reads the pace or loads the machine: the check is stale")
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
set(seen)
set(index -1)
foreach(name ${listed})
  math(EXPR index "${index} + 1")
  if(NOT name MATCHES "(^|/)([A-Za-z0-9_]+\\.[A-Za-z0-9_]+)(/|$)")
    continue()
  endif()
  set(test ${CMAKE_MATCH_2})
  if(NOT test IN_LIST e2e)
    continue()
  endif()
  under_lock(${index} ${name} locked)
  if(test IN_LIST timed)
    list(APPEND seen ${test})
    if(NOT locked)
      message(SEND_ERROR "${name} reads the pace or loads the machine but runs without the lock")
      set(failed TRUE)
    endif()
  elseif(locked)
    message(SEND_ERROR "${name} holds the lock but neither reads the pace nor loads the machine: it makes the others wait for nothing")
    set(failed TRUE)
  endif()
endforeach()
foreach(test ${timed})
  if(NOT test IN_LIST seen)
    message(SEND_ERROR "${test} reads the pace or loads the machine but ctest does not list it")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "run the tests that read the pace or load the machine, and no others, under RESOURCE_LOCK e2e_timing")
endif()
list(LENGTH timed checked)
message(STATUS "${checked} tests that read the pace or load the machine take turns under the lock; no other holds it")
