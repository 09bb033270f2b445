#pragma once
#include "lib/command_table.h"

namespace qv {

// Each area attaches the handlers of its commands to the one table.
void bind_startup_commands(CommandTable& table);
void bind_file_commands(CommandTable& table);
void bind_image_commands(CommandTable& table);
void bind_watch_commands(CommandTable& table);
void bind_git_commands(CommandTable& table);
void bind_diagram_commands(CommandTable& table);
void bind_render_cache_commands(CommandTable& table);
void bind_export_commands(CommandTable& table);

/// The table with every handler attached, as both programs serve it.
CommandTable make_bound_command_table();

}  // namespace qv
