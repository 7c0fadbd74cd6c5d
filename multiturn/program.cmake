# The dialogue of the multi-turn calculator: line editor, entries, line
# output, fault stop, and the program itself.
add_library(multiturn_program STATIC
  coilcalc.cc
  entry.cc
  fault_stop.cc
  line_editor.cc
  line_output.cc
)
target_include_directories(multiturn_program PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(multiturn_program PUBLIC console multiturn_numbers)

add_executable(coilcalc main.cc)
target_link_libraries(coilcalc PRIVATE multiturn_program)
set_target_properties(coilcalc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(BUILD_TESTING)
  add_executable(multiturn_program_tests
    tests/line_editor_test.cc
    tests/entry_test.cc
    tests/coilcalc_golden_test.cc
    tests/coilcalc_transcript_test.cc
  )
  target_link_libraries(multiturn_program_tests PRIVATE multiturn_program GTest::gtest_main)
  target_compile_definitions(multiturn_program_tests PRIVATE
    COILCALC_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures"
    COILCALC_BINARY="$<TARGET_FILE:coilcalc>")
  add_dependencies(multiturn_program_tests coilcalc)
  gtest_discover_tests(multiturn_program_tests PROPERTIES LABELS unit)

  if(TARGET vtharness)
    add_executable(coilcalc_e2e_tests tests/coilcalc_e2e_test.cc)
    target_link_libraries(coilcalc_e2e_tests PRIVATE vtharness GTest::gtest_main)
    target_compile_definitions(coilcalc_e2e_tests PRIVATE COILCALC_BINARY="$<TARGET_FILE:coilcalc>")
    add_dependencies(coilcalc_e2e_tests coilcalc)
    gtest_discover_tests(coilcalc_e2e_tests PROPERTIES LABELS e2e)
  endif()
endif()

if(MAGLOOP_BENCH)
  add_executable(multiturn_session_bench bench/session_bench.cc)
  target_link_libraries(multiturn_session_bench PRIVATE multiturn_program benchmark::benchmark)
endif()
