# One helper registers each host test program. Tests reach the bridge
# program and the source tree through compile definitions.
add_library(qv_test_support STATIC
  ${CMAKE_SOURCE_DIR}/tests/host/support/bridge_client.cpp
  ${CMAKE_SOURCE_DIR}/tests/host/support/temp_dir.cpp)
target_include_directories(qv_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/host)
target_link_libraries(qv_test_support PUBLIC quirevale_core GTest::gtest)
target_compile_definitions(qv_test_support PUBLIC
  QV_BRIDGE_PATH="$<TARGET_FILE:quirevale-bridge>"
  QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

set(QV_TEST_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

function(qv_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qv_test_support GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QV_TEST_OUTPUT_DIRECTORY})
  add_dependencies(${name} quirevale-bridge)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30)
endfunction()
