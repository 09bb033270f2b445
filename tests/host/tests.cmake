qv_add_test(command_bridge_test
  tests/host/command_table_test.cpp
  tests/host/bridge_protocol_test.cpp
  tests/host/startup_test.cpp)
qv_add_test(platform_test
  tests/host/text_test.cpp
  tests/host/process_test.cpp)
