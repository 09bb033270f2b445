# Sources and tests of this service.
target_sources(quirevale_core PRIVATE
  src/services/files/atomic_write.cpp
  src/services/files/list_directory.cpp
  src/services/files/name_order.cpp
  src/services/files/path_text.cpp
  src/services/files/paths.cpp
  src/services/files/read_text_file.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(files_test
    tests/host/files/read_text_file_test.cpp
    tests/host/files/atomic_write_test.cpp
    tests/host/files/list_directory_test.cpp
    tests/host/files/paths_test.cpp
    tests/host/files/file_commands_bridge_test.cpp
    tests/host/files/special_files_test.cpp)
endif()

add_executable(file_service_bench bench/file_service_bench.cpp)
target_link_libraries(file_service_bench PRIVATE quirevale_core)
