# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets for every place where bytes or keys come in.
#
# Included from the top-level CMakeLists.txt. With MAGLOOP_FUZZ (clang only)
# all code is built with coverage instrumentation, each subsystem's fuzz/
# directory adds its targets with magloop_add_fuzzer, and CTest runs every
# target for a bounded number of inputs over a copy of its seed corpus.
#
# This file is also the runner of such a test, in script mode:
#   cmake -DFUZZER=exe -DCORPUS=dir -DWORK=dir -DRUNS=n -DSECONDS=s -P fuzz.cmake
# The corpus is copied to WORK first, so that a run never adds its finds to
# the seed corpus kept in the repository.

if(CMAKE_SCRIPT_MODE_FILE)
  foreach(var FUZZER CORPUS WORK RUNS SECONDS)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "fuzz run: ${var} is not set")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
  file(GLOB seeds "${CORPUS}/*")
  if(seeds)
    file(COPY ${seeds} DESTINATION "${WORK}/corpus")
  endif()
  # -timeout: one input that runs this long is a hang; -rss_limit_mb: a
  # growing allocation is a finding rather than a stalled machine.
  execute_process(
    COMMAND "${FUZZER}" -runs=${RUNS} -max_total_time=${SECONDS} -timeout=10
            -rss_limit_mb=2048 -print_final_stats=1
            -artifact_prefix=${WORK}/artifacts/ "${WORK}/corpus"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "fuzz run of ${FUZZER} failed (${result}); the input is in ${WORK}/artifacts")
  endif()
  return()
endif()

option(MAGLOOP_FUZZ "Build the libFuzzer targets (clang only) and run each briefly from CTest" OFF)
set(MAGLOOP_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzz target runs under CTest")
set(MAGLOOP_FUZZ_SECONDS 45 CACHE STRING "Longest time each fuzz target runs under CTest")

if(MAGLOOP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MAGLOOP_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  # Coverage for the code under test, which lives in the ordinary libraries;
  # the link option brings the coverage callbacks into the other programs.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

set(_magloop_fuzz_runner ${CMAKE_CURRENT_LIST_FILE})

# magloop_add_fuzzer(NAME source... LIBS library...)
# A fuzz target built from its sources, and a CTest test fuzz.NAME that runs
# it over a copy of corpus/NAME beside the calling CMakeLists.txt.
function(magloop_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND}
      -DFUZZER=$<TARGET_FILE:${name}>
      -DCORPUS=${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/${name}-run
      -DRUNS=${MAGLOOP_FUZZ_RUNS}
      -DSECONDS=${MAGLOOP_FUZZ_SECONDS}
      -P ${_magloop_fuzz_runner})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()
