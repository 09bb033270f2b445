#include "commands/bind_commands.h"
#include "services/git/git_service.h"

namespace qv {

namespace {

const std::string& text_arg(const json& args, const char* key) { return args.at(key).get_ref<const std::string&>(); }

}  // namespace

void bind_git_commands(CommandTable& table) {
  table.bind("git_status", [](const json& args, CommandContext&) {
    return CommandResult::from(git_status(text_arg(args, "repoPath")),
                               [](const GitStatus& status) { return to_json(status); });
  });
  table.bind("git_diff", [](const json& args, CommandContext&) {
    return CommandResult::from(
        git_diff(text_arg(args, "repoPath"), text_arg(args, "path"), args.at("staged").get<bool>()));
  });
  table.bind("git_commit", [](const json& args, CommandContext&) {
    return CommandResult::from(git_commit(text_arg(args, "repoPath"), text_arg(args, "message")));
  });
}

}  // namespace qv
