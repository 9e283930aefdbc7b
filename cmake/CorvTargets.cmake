# Helpers that keep every target's CMake file to its source list and its links.

include(${CMAKE_CURRENT_LIST_DIR}/CorvLayerTable.cmake)

# corv_library(NAME [SHARED] SOURCES ... [LINKS ...]): a static library of our own code (SHARED: a shared one,
# for the libraries the program loads itself), with the row of
# cmake/CorvLayers.cmake that names it. It links the row's targets (LINKS, when given, must say the same). Its
# include root, build/include/NAME, shows only its own folders (as links to them), so the library and its users
# write includes from src/ ("base/KindCode.h") and see the headers of the libraries they link and no others.
function(corv_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LINKS" ${ARGN})
  get_property(layers GLOBAL PROPERTY CORV_LAYERS)
  if(NOT name IN_LIST layers)
    message(FATAL_ERROR "${name} has no row in cmake/CorvLayers.cmake")
  endif()
  get_property(folders GLOBAL PROPERTY CORV_LAYER_FOLDERS_${name})
  get_property(links GLOBAL PROPERTY CORV_LAYER_LINKS_${name})
  if(DEFINED ARG_LINKS)
    set(given ${ARG_LINKS})
    set(row ${links})
    list(SORT given)
    list(SORT row)
    if(NOT given STREQUAL row)
      message(FATAL_ERROR "${name} links ${ARG_LINKS} here but ${links} in cmake/CorvLayers.cmake")
    endif()
  endif()

  set(includeRoot ${PROJECT_BINARY_DIR}/include/${name})
  foreach(folder IN LISTS folders)
    get_filename_component(parent ${includeRoot}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${includeRoot}/${folder} SYMBOLIC)
  endforeach()

  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${includeRoot})
  target_link_libraries(${name} PUBLIC ${links} PRIVATE corv_warnings)
endfunction()

# corv_test(NAME [THREADED] [ALONE filter] SOURCES ... LINKS ...): one GoogleTest executable registered with CTest.
# Tests run from the source tree's tests/ folder so they can find tests/data/. THREADED marks programs that test
# code running on several threads: their tests carry the label "threaded", and the target corv_threaded_tests
# builds them all, so scripts/test can run them under ThreadSanitizer too. ALONE takes a GoogleTest filter of tests
# that CTest runs with nothing else running beside them: those that measure real time, so a busy machine cannot make
# them late, and those that start a JACK server, since clients of two servers opening at once now and then fail.
function(corv_test name)
  cmake_parse_arguments(ARG "THREADED" "ALONE" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} corv_test_support GTest::gtest GTest::gmock GTest::gtest_main
                        corv_warnings)
  target_compile_definitions(${name} PRIVATE CORV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  set(properties "")
  if(ARG_THREADED)
    list(APPEND properties LABELS threaded)
    set_property(GLOBAL APPEND PROPERTY CORV_THREADED_TESTS ${name})
  endif()
  if(ARG_ALONE)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests DISCOVERY_TIMEOUT 60
                         TEST_FILTER "-${ARG_ALONE}" PROPERTIES ${properties})
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests DISCOVERY_TIMEOUT 60
                         TEST_FILTER "${ARG_ALONE}" PROPERTIES ${properties} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
  endif()
endfunction()

# corv_benchmark(NAME SOURCES ... LINKS ...): a Google Benchmark program (not a test).
function(corv_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark_main corv_warnings)
  target_compile_definitions(${name} PRIVATE CORV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
