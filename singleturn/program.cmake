# The single-turn calculator: line input, number display, fault stop, the
# screens and the program.
add_library(singleturn_program STATIC
  line_input.cc
  write_real.cc
  fault_stop.cc
  hoopeff.cc
)
target_include_directories(singleturn_program PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(singleturn_program PUBLIC console singleturn_numbers)

add_executable(hoopeff main.cc)
target_link_libraries(hoopeff PRIVATE singleturn_program)
set_target_properties(hoopeff PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(BUILD_TESTING)
  add_executable(singleturn_program_tests
    tests/line_input_test.cc
    tests/hoopeff_golden_test.cc
  )
  target_link_libraries(singleturn_program_tests PRIVATE singleturn_program GTest::gtest_main)
  target_compile_definitions(singleturn_program_tests PRIVATE
    HOOPEFF_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(singleturn_program_tests PROPERTIES LABELS unit)

  # The whole program on a pseudo-terminal, read back through a terminal
  # emulator.
  if(TARGET vtharness)
    add_executable(hoopeff_e2e_tests tests/hoopeff_e2e_test.cc)
    target_link_libraries(hoopeff_e2e_tests PRIVATE vtharness console GTest::gtest_main)
    target_compile_definitions(hoopeff_e2e_tests PRIVATE HOOPEFF_BINARY="$<TARGET_FILE:hoopeff>")
    add_dependencies(hoopeff_e2e_tests hoopeff)
    gtest_discover_tests(hoopeff_e2e_tests PROPERTIES LABELS e2e)
  endif()
endif()

if(MAGLOOP_BENCH AND EXISTS ${PROJECT_SOURCE_DIR}/console/curses_display.h)
  add_executable(singleturn_edit_cycle_bench bench/edit_cycle_bench.cc)
  target_link_libraries(singleturn_edit_cycle_bench PRIVATE singleturn_program benchmark::benchmark)
endif()
