target_sources(quirevale_core PRIVATE
  src/lib/app_dirs.cpp
  src/lib/command_line.cpp
  src/lib/command_table.cpp
  src/lib/dispatcher.cpp
  src/lib/host_setup.cpp
  src/lib/request_limits.cpp
  src/lib/startup_file.cpp
  src/lib/task_pool.cpp)
