# The JSON-lines server is a library of its own so the tests and the
# request-line fuzzer drive the very code the bridge program runs.
add_library(quirevale_bridge_server STATIC
  src/bridge/json_lines_server.cpp
  src/bridge/line_reader.cpp)
target_link_libraries(quirevale_bridge_server PUBLIC quirevale_core)
target_compile_options(quirevale_bridge_server PRIVATE -Wall -Wextra)

add_executable(quirevale-bridge src/bridge/main.cpp)
target_link_libraries(quirevale-bridge PRIVATE quirevale_bridge_server)
