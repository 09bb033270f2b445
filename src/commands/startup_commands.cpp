#include "commands/bind_commands.h"
#include "lib/app_dirs.h"
#include "lib/app_state.h"

namespace qv {

void bind_startup_commands(CommandTable& table) {
  table.bind("get_app_dirs", [](const json&, CommandContext&) {
    return CommandResult::from(current_app_dirs(), [](const AppDirs& dirs) { return to_json(dirs); });
  });
  table.bind("take_startup_file", [](const json&, CommandContext& context) {
    auto path = context.state.startup_file.take();
    return CommandResult::success(path ? json(*path) : json(nullptr));
  });
}

}  // namespace qv
