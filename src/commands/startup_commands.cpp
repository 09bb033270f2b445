/*
 * Binds two direct start-up commands: one answers the application's folders, the other the file
 * the program was started with, or null when there is none.
 */
#include "commands/bind_commands.h"
#include "lib/app_dirs.h"
#include "lib/app_state.h"

namespace qv {
namespace {

// A missing problem becomes JSON null, so the page always finds all three keys.
json to_json(const StartupFile& file) {
  return {{"path", file.path}, {"isNew", file.is_new}, {"problem", file.problem ? json(*file.problem) : json(nullptr)}};
}

}  // namespace

std::vector<Command> startup_commands() {
  return {
      command("get_app_dirs", {}, direct,
              [](const json&, CommandContext&) {
                return CommandResult::from(current_app_dirs(), [](const AppDirs& dirs) { return to_json(dirs); });
              }),
      command("take_startup_file", {}, direct,
              [](const json&, CommandContext& context) {
                // take() hands the file over from the state; an empty result answers null.
                auto file = context.state.startup_file.take();
                return CommandResult::success(file ? to_json(*file) : json(nullptr));
              }),
  };
}

}  // namespace qv
