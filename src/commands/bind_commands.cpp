#include "commands/bind_commands.h"

namespace qv {

CommandTable make_bound_command_table() {
  CommandTable table;
  bind_startup_commands(table);
  bind_file_commands(table);
  bind_image_commands(table);
  bind_watch_commands(table);
  bind_git_commands(table);
  bind_diagram_commands(table);
  bind_render_cache_commands(table);
  bind_export_commands(table);
  return table;
}

}  // namespace qv
