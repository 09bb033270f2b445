add_executable(quirevale-bridge
  src/bridge/main.cpp
  src/bridge/json_lines_server.cpp)
target_link_libraries(quirevale-bridge PRIVATE quirevale_core)
