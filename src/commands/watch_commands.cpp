#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "services/watcher/watch_table.h"

namespace qv {

std::vector<Command> watch_commands() {
  return {
      // The workers keep the sink beyond this call; both programs keep their
      // sink alive longer than the state that owns the watches.
      command("watch_file", {{"path", S}}, direct,
              [](const json& args, CommandContext& ctx) {
                return CommandResult::from(
                    ctx.state.watches.watch(args["path"].get<std::string>(), ctx.events));
              }),
      command("unwatch_file", {{"path", S}}, direct,
              [](const json& args, CommandContext& ctx) {
                return CommandResult::from(ctx.state.watches.unwatch(args["path"].get<std::string>()));
              }),
  };
}

}  // namespace qv
