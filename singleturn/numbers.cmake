# The 48-bit real, its text conversions and the single-turn loop model.
add_library(singleturn_numbers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/real.cc
  ${CMAKE_CURRENT_LIST_DIR}/real_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/loop_model.cc
  ${CMAKE_CURRENT_LIST_DIR}/loss_budget.cc
)
target_include_directories(singleturn_numbers PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)

if(BUILD_TESTING)
  add_executable(singleturn_numbers_tests
    ${CMAKE_CURRENT_LIST_DIR}/tests/real_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/tests/real_text_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/tests/loop_model_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/tests/loss_budget_test.cc
  )
  target_link_libraries(singleturn_numbers_tests PRIVATE singleturn_numbers GTest::gtest_main)
  gtest_discover_tests(singleturn_numbers_tests)
endif()

if(MAGLOOP_BENCH)
  add_executable(singleturn_numbers_bench
    ${CMAKE_CURRENT_LIST_DIR}/bench/real_bench.cc
    ${CMAKE_CURRENT_LIST_DIR}/bench/model_bench.cc
  )
  target_link_libraries(singleturn_numbers_bench PRIVATE singleturn_numbers benchmark::benchmark_main)
endif()
