target_sources(quirevale_core PRIVATE
  src/commands/bind_commands.cpp
  src/commands/diagram_commands.cpp
  src/commands/export_commands.cpp
  src/commands/file_commands.cpp
  src/commands/git_commands.cpp
  src/commands/image_commands.cpp
  src/commands/journal_commands.cpp
  src/commands/render_cache_commands.cpp
  src/commands/startup_commands.cpp
  src/commands/watch_commands.cpp)
