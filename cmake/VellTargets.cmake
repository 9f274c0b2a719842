# Helpers that give every target of ours the same settings.
#
#   vell_library(name SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#   vell_test(name SOURCES ... [DEPS ...] [SHARDS n]) GoogleTest program run by CTest in shards
#   vell_fuzzer(name SOURCES ... [DEPS ...] [CORPUS dir])
#   vell_benchmark(name SOURCES ... [DEPS ...])
#   vell_statics_live_for_the_process(target ...) libraries used off the main thread (see below)

set(VELL_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 warns falsely inside libstdc++'s string concatenation when optimising (GCC bug 105329).
  list(APPEND VELL_WARNINGS -Wno-restrict)
endif()

# Test programs are compiled without optimisation in every configuration: most of a test file's
# compile time goes to optimising code that runs once, while the libraries they test keep their
# configuration's optimisation (-O3 in Release, -O1 under the sanitizers).
set(VELL_TEST_COMPILE_OPTIONS -O0)

# Most of a source file's compile time goes to parsing the standard library's headers. With clang the
# common ones are parsed once for the whole build, into one precompiled header that every library and
# fuzz target reuses, and once more with GoogleTest and GoogleMock into one that every test program
# reuses (test programs are compiled with other optimisation settings, which a precompiled header
# must match). g++'s precompiled headers are five times larger and save it nothing here, so its
# builds go without: one of GoogleTest per test program takes longer to write than the parses it
# saves, as most test programs are compiled in one or two batches.
set(VELL_COMMON_HEADERS
    <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <deque> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <ostream> <set> <sstream> <string>
    <string_view> <unordered_map> <unordered_set> <utility> <variant> <vector>)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VELL_PRECOMPILE_COMMON_HEADERS_DEFAULT ON)
else()
  set(VELL_PRECOMPILE_COMMON_HEADERS_DEFAULT OFF)
endif()
option(VELL_PRECOMPILE_COMMON_HEADERS "Parse the common standard headers once per build"
       ${VELL_PRECOMPILE_COMMON_HEADERS_DEFAULT})

# The targets that hold the shared precompiled headers: each compiles one empty file with the
# options of the targets that reuse its header. Thread support is a language option a precompiled
# header must match, and most targets get it from a dependency, so every target gets it. The
# header is written without the times of the files it was made from: with them, a fresh checkout
# makes a header that differs byte for byte, and the compiler cache then misses every file using it.
if(VELL_PRECOMPILE_COMMON_HEADERS)
  add_compile_options(-pthread)
  set(VELL_REPRODUCIBLE_PCH "SHELL:-Xclang -fno-pch-timestamp")
  add_library(vell_common_headers STATIC ${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cpp)
  target_compile_options(vell_common_headers PRIVATE ${VELL_WARNINGS} ${VELL_FUZZ_COMPILE_OPTIONS} ${VELL_REPRODUCIBLE_PCH})
  target_precompile_headers(vell_common_headers PRIVATE ${VELL_COMMON_HEADERS})
  if(VELL_TESTS)
    add_library(vell_test_headers STATIC ${CMAKE_CURRENT_LIST_DIR}/precompiled_headers.cpp)
    target_compile_options(vell_test_headers PRIVATE ${VELL_WARNINGS} ${VELL_TEST_COMPILE_OPTIONS} ${VELL_REPRODUCIBLE_PCH})
    target_link_libraries(vell_test_headers PRIVATE GTest::gmock GTest::gtest)
    target_precompile_headers(vell_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${VELL_COMMON_HEADERS})
  endif()
endif()

# Libraries and test programs compile their files in batches, one compiler run per batch (a "unity"
# build): a file's headers are then parsed, and its templates instantiated and optimised, once per
# batch instead of once per file. File-local names (anonymous namespaces, static functions) must
# therefore be unique within a library or test program; a clash shows at once as a redefinition.
option(VELL_UNITY_BUILD "Compile each library's and test program's files in batches" ON)
set(VELL_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build")
if(VELL_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ takes a source file included into a batch for a header and warns about classes there that
  # use file-local types; within one source file that is sound.
  list(APPEND VELL_WARNINGS -Wno-subobject-linkage)
endif()

function(vell_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VELL_WARNINGS} ${VELL_FUZZ_COMPILE_OPTIONS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(VELL_PRECOMPILE_COMMON_HEADERS)
    target_precompile_headers(${name} REUSE_FROM vell_common_headers)
  endif()
  if(VELL_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELL_UNITY_BATCH_SIZE})
  endif()
endfunction()

# Libraries whose code runs on threads besides the main one (dispatch queues, the network thread, the
# delayed blocks' thread) keep their process-wide objects for the whole process: such threads still
# run while the program exits, and a static object destroyed then would be used after it went. Their
# statics are made with `new` and never destroyed (a thread-local object goes with its thread). With
# clang, -Wexit-time-destructors holds these libraries to it: a static with a destructor is an error.
# The view layer and what builds on it run on the main thread only, which runs nothing else once
# main has returned; their statics may go at exit.
#
#   vell_statics_live_for_the_process(target ...)
function(vell_statics_live_for_the_process)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -Wexit-time-destructors)
  endforeach()
endfunction()

# A test program runs whole, split into shards that CTest runs side by side: starting a sanitized
# process costs far more than most tests, so one process per test case would spend most of the run
# starting processes. Each shard writes GoogleTest's XML report into test-results/, which
# scripts/test adds up into the number of test cases passed and failed. The default is one shard
# per eight test files; SHARDS sets it for programs whose files hold long tests.
set(VELL_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)
# The tests, and the programs they start, make their scratch files under TMPDIR: test-tmp/ of the
# build tree, so that what a killed program or a kept partial download leaves goes with the build
# tree instead of piling up in the system's temporary folder. scripts/test empties it before a run.
set(VELL_TEST_TMP_DIR ${CMAKE_BINARY_DIR}/test-tmp)
file(MAKE_DIRECTORY ${VELL_TEST_TMP_DIR})

# `vell_test_objects` compiles every test program and fuzz target, and builds what they need first,
# without linking them: what a check that the tests compile needs (scripts/test, with g++).
# VELL_TESTS_SYNTAX_ONLY makes that check cheaper still: their files are checked (parsed, templates
# instantiated, the same warnings) but no code is generated, which halves its cost. The programs
# then cannot be linked: they are left out of the default build and CTest does not run them.
option(VELL_TESTS_SYNTAX_ONLY "Only check that the test programs and fuzz targets compile" OFF)
set(VELL_SYNTAX_ONLY_OPTIONS "")
if(VELL_TESTS_SYNTAX_ONLY)
  set(VELL_SYNTAX_ONLY_OPTIONS -fsyntax-only)
endif()
if(VELL_TESTS)
  function(vell_add_test_objects_target)
    get_property(programs GLOBAL PROPERTY VELL_TEST_PROGRAMS)
    set(objects "")
    foreach(program ${programs})
      list(APPEND objects $<TARGET_OBJECTS:${program}>)
    endforeach()
    add_custom_target(vell_test_objects DEPENDS ${objects})
    if(TARGET vell_fuzz_replay)
      add_dependencies(vell_test_objects vell_fuzz_replay)
    endif()
  endfunction()
  # Once every folder has declared its programs.
  cmake_language(DEFER CALL vell_add_test_objects_target)
endif()

function(vell_test name)
  if(NOT VELL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELL_WARNINGS} ${VELL_TEST_COMPILE_OPTIONS} ${VELL_SYNTAX_ONLY_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(VELL_UNITY_BUILD)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELL_UNITY_BATCH_SIZE})
  endif()
  # Every test file includes GoogleTest and GoogleMock: parse them once per build.
  if(VELL_PRECOMPILE_COMMON_HEADERS)
    target_precompile_headers(${name} REUSE_FROM vell_test_headers)
  endif()
  set_property(GLOBAL APPEND PROPERTY VELL_TEST_PROGRAMS ${name})
  if(VELL_TESTS_SYNTAX_ONLY)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()

  set(shards ${ARG_SHARDS})
  if(NOT shards)
    list(LENGTH ARG_SOURCES files)
    math(EXPR shards "(${files} + 7) / 8")
    if(shards GREATER 8)
      set(shards 8)
    endif()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(test ${name}.shard${shard})
    add_test(NAME ${test}
             COMMAND ${name} --gtest_output=xml:${VELL_TEST_RESULTS_DIR}/${test}.xml)
    set_tests_properties(${test} PROPERTIES
      LABELS gtest
      # Long programs first, so that the last shards to finish are short ones.
      COST ${shards}
      ENVIRONMENT "VELL_SOURCE_DIR=${PROJECT_SOURCE_DIR};TMPDIR=${VELL_TEST_TMP_DIR};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# A fuzz target defines LLVMFuzzerTestOneInput. Under VELL_FUZZ it links libFuzzer and CTest runs it
# for a few seconds from its seed corpus; otherwise it links a replay driver. Either way CTest also
# feeds it the seed corpus once, so that every build checks the seeds still parse without a fault.
set(VELL_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz target runs under VELL_FUZZ")
# A fixed seed makes the test run try the same inputs each time, so that a fault it finds is found
# again by the next run and by whoever looks into it; 0 draws a new seed each run (longer fuzzing
# by hand).
set(VELL_FUZZ_SEED 1 CACHE STRING "libFuzzer's seed for the fuzz targets' test runs (0: a new one each run)")

function(vell_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT VELL_FUZZ AND NOT VELL_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELL_WARNINGS} ${VELL_FUZZ_COMPILE_OPTIONS} ${VELL_SYNTAX_ONLY_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VELL_TEST_PROGRAMS ${name})
  if(VELL_PRECOMPILE_COMMON_HEADERS)
    target_precompile_headers(${name} REUSE_FROM vell_common_headers)
  endif()
  if(VELL_TESTS_SYNTAX_ONLY)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  if(ARG_CORPUS)
    set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
  else()
    set(seeds "")
  endif()
  if(VELL_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.corpus)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${VELL_FUZZ_SECONDS} -seed=${VELL_FUZZ_SEED} -timeout=10
                     -rss_limit_mb=2048 -print_final_stats=0 ${work} ${seeds})
    if(VELL_TESTS)
      add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 -print_final_stats=0 ${seeds})
    endif()
  else()
    target_link_libraries(${name} PRIVATE vell_fuzz_replay)
    add_test(NAME ${name} COMMAND ${name} ${seeds})
  endif()
endfunction()

function(vell_benchmark name)
  if(NOT VELL_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${VELL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# A library folder laid out the usual way: *.cpp beside the headers, tests/*_test.cpp for its one
# test program, fuzz/<name>.cpp for fuzz targets with their seeds in fuzz/corpus/<name>/.
#
#   vell_folder_library(name [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...] [TEST_SHARDS n]
#                       [EXCLUDE sources...])
#
# EXCLUDE leaves out sources of the folder that form a library of their own.
function(vell_folder_library name)
  cmake_parse_arguments(ARG "" "TEST_SHARDS" "DEPS;PRIVATE_DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_EXCLUDE})
  endif()
  if(NOT sources)
    return()  # a folder not started yet
  endif()
  vell_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    vell_test(${name}_tests SOURCES ${tests} DEPS ${name} ${ARG_TEST_DEPS} SHARDS ${ARG_TEST_SHARDS})
  endif()

  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(fuzzer ${fuzzers})
    get_filename_component(stem ${fuzzer} NAME_WE)
    set(corpus "")
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${stem})
      set(corpus CORPUS fuzz/corpus/${stem})
    endif()
    vell_fuzzer(${name}_fuzz_${stem} SOURCES ${fuzzer} DEPS ${name} ${corpus})
  endforeach()
endfunction()
