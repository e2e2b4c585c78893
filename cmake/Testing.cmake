# GoogleTest: the installed package natively, Debian's sources when cross-building.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its own build names them GTest::gtest and GTest::gtest_main already.
else()
  find_package(GTest REQUIRED)
endif()

# ruz_add_test(NAME SOURCES... LIBS ... [PROPERTIES key value ...]): one
# GoogleTest executable under CTest; the properties go to each of its tests.
function(ruz_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # The suites' own sources mostly start programs and compare what they
  # wrote: optimising them is most of a slow build's compile time and gains
  # their tests little. The code under test is built as configured either way.
  if(NOT RUZ_OPTIMISE_TEST_SOURCES)
    set_source_files_properties(${T_SOURCES} PROPERTIES COMPILE_OPTIONS -O0)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  set(properties)
  if(T_PROPERTIES)
    set(properties PROPERTIES ${T_PROPERTIES})
  endif()
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR} ${properties})
endfunction()
