# Sources and tests of this service.
target_sources(quirevale_core PRIVATE
  src/services/git/git_hardening.cpp
  src/services/git/git_head_text.cpp
  src/services/git/git_runner.cpp
  src/services/git/git_service.cpp
  src/services/git/git_staging.cpp
  src/services/git/git_status.cpp
  src/services/git/git_text.cpp)

if(QUIREVALE_TESTS)
  qv_add_test(git_test
    tests/host/git_status_parse_test.cpp
    tests/host/support/git_repo.cpp
    tests/host/git_service_test.cpp
    tests/host/git_changes_test.cpp)
endif()

# git_status on a large repository; not built by default.
add_executable(git_status_bench EXCLUDE_FROM_ALL bench/git_status_bench.cpp)
target_link_libraries(git_status_bench PRIVATE quirevale_core)
