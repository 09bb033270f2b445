# Fuzz targets, built only by fuzz/run.sh (clang with libFuzzer). The whole
# core is compiled with the sanitizers and coverage through CMAKE_CXX_FLAGS;
# only the targets link libFuzzer's driver.
add_executable(image_header_fuzz fuzz/image_header_fuzz.cpp)
target_link_libraries(image_header_fuzz PRIVATE quirevale_core)
target_link_options(image_header_fuzz PRIVATE -fsanitize=fuzzer)

add_executable(request_line_fuzz fuzz/request_line_fuzz.cpp)
target_link_libraries(request_line_fuzz PRIVATE quirevale_bridge_server)
target_link_options(request_line_fuzz PRIVATE -fsanitize=fuzzer)
