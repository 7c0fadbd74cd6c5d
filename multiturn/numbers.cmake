# The calculator's numbers: arithmetic and faults, number syntax and entry
# conversions, the free number format, and the loop model.
# Paths are relative to this file, so it can be included from anywhere.
set(_numbers_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(multiturn_numbers STATIC
  ${_numbers_dir}/arith.cc
  ${_numbers_dir}/format_free.cc
  ${_numbers_dir}/loop_model.cc
  ${_numbers_dir}/loss_budget.cc
  ${_numbers_dir}/scan_number.cc
)
target_include_directories(multiturn_numbers PUBLIC ${_numbers_dir}/..)

if(BUILD_TESTING)
  add_executable(multiturn_numbers_tests
    ${_numbers_dir}/tests/arith_test.cc
    ${_numbers_dir}/tests/format_free_test.cc
    ${_numbers_dir}/tests/loop_model_test.cc
    ${_numbers_dir}/tests/loss_budget_test.cc
    ${_numbers_dir}/tests/scan_number_test.cc
  )
  target_link_libraries(multiturn_numbers_tests PRIVATE multiturn_numbers GTest::gtest_main)
  gtest_discover_tests(multiturn_numbers_tests)
endif()

if(MAGLOOP_BENCH)
  add_executable(multiturn_numbers_bench ${_numbers_dir}/bench/numbers_bench.cc)
  target_link_libraries(multiturn_numbers_bench PRIVATE multiturn_numbers benchmark::benchmark_main)
endif()
