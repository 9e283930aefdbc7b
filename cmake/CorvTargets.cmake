# Helpers that keep every target's CMake file to its source list and its links.

# corv_library(NAME SOURCES ... LINKS ...): a static library of our own code, include root at src/.
function(corv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE corv_warnings)
endfunction()

# corv_test(NAME [THREADED] SOURCES ... LINKS ...): one GoogleTest executable registered with CTest.
# Tests run from the source tree's tests/ folder so they can find tests/data/. THREADED marks programs that test
# code running on several threads: their tests carry the label "threaded", and the target corv_threaded_tests
# builds them all, so scripts/test can run them under ThreadSanitizer too.
function(corv_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} corv_test_support GTest::gtest GTest::gmock GTest::gtest_main
                        corv_warnings)
  target_compile_definitions(${name} PRIVATE CORV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_THREADED)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests DISCOVERY_TIMEOUT 60
                         PROPERTIES LABELS threaded)
    set_property(GLOBAL APPEND PROPERTY CORV_THREADED_TESTS ${name})
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# corv_benchmark(NAME SOURCES ... LINKS ...): a Google Benchmark program (not a test).
function(corv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark_main corv_warnings)
  target_compile_definitions(${name} PRIVATE CORV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
