qv_add_test(command_bridge_test
  tests/host/command_table_test.cpp
  tests/host/bridge_protocol_test.cpp
  tests/host/bridge_pipelining_test.cpp
  tests/host/request_limits_test.cpp
  tests/host/startup_test.cpp)
target_link_libraries(command_bridge_test PRIVATE quirevale_bridge_server)
qv_add_test(platform_test
  tests/host/text_test.cpp
  tests/host/process_test.cpp)
