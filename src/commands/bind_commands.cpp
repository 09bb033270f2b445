/*
 * Builds the full bridge table by moving every area's commands, in the listed area order, into one
 * vector.
 */
#include "commands/bind_commands.h"

namespace qv {

CommandTable make_bound_command_table() {
  std::vector<Command> commands;
  for (auto area : {startup_commands, file_commands, image_commands, watch_commands, git_commands, diagram_commands,
                    render_cache_commands, export_commands, journal_commands})
    for (auto& command : area()) commands.push_back(std::move(command));
  return CommandTable(std::move(commands));
}

}  // namespace qv
