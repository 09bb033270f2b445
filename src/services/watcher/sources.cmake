target_sources(quirevale_core PRIVATE
  src/services/watcher/content_hash.cpp
  src/services/watcher/file_monitor.cpp
  src/services/watcher/watch_key.cpp
  src/services/watcher/watch_table.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(watcher_test
    tests/host/watch_key_test.cpp
    tests/host/watch_file_test.cpp)
endif()

# Notification-to-event latency and the cost of one burst; not built by default.
add_executable(watcher_bench EXCLUDE_FROM_ALL bench/watcher_bench.cpp)
target_link_libraries(watcher_bench PRIVATE quirevale_core)
