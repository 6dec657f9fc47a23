# The ThreadSanitizer build's tests (VELMORA_TSAN): the draft pool on its
# own, and real parallel exports of a prepared report through the workbook
# export (a test of the main build's workbook tests, built again here).
file(GLOB pool_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/export/biff/pool/*.cpp)
add_executable(test_export_biff_pool_tsan export/biff/vlxDraftPool.cpp ${pool_tests})
target_include_directories(test_export_biff_pool_tsan PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(test_export_biff_pool_tsan PRIVATE GTest::gtest_main)

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_executable(test_export_biff_parallel_tsan
  ${CMAKE_SOURCE_DIR}/tests/export/biff/BiffPreparedParallelTest.cpp
  ${CMAKE_SOURCE_DIR}/tests/export/biff/BiffTestSupport.cpp
  ${support_sources})
target_include_directories(test_export_biff_parallel_tsan PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_export_biff_parallel_tsan PRIVATE velmora_biff Qt6::Network GTest::gtest GTest::gmock)
velmora_test_paths(test_export_biff_parallel_tsan ${CMAKE_SOURCE_DIR}/tests/export/biff)

# Reports in third-party code only are suppressed (tests/tsan.supp); the
# run stops at the first report of ours.
set(tsan_options "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
foreach(test test_export_biff_pool_tsan test_export_biff_parallel_tsan)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES LABELS tsan ENVIRONMENT "${tsan_options}"
    ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
endforeach()
