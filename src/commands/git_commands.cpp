#include "commands/bind_commands.h"
#include "services/git/git_service.h"

namespace qv {

namespace {

const std::string& text_arg(const json& args, const char* key) { return args.at(key).get_ref<const std::string&>(); }

}  // namespace

std::vector<Command> git_commands() {
  return {
      command("git_status", {{"repoPath", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_status(text_arg(args, "repoPath")),
                                           [](const GitStatus& status) { return to_json(status); });
              }),
      command("git_diff", {{"repoPath", S}, {"path", S}, {"staged", B}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(
                    git_diff(text_arg(args, "repoPath"), text_arg(args, "path"), args.at("staged").get<bool>()));
              }),
      command("git_commit", {{"repoPath", S}, {"message", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_commit(text_arg(args, "repoPath"), text_arg(args, "message")));
              }),
  };
}

}  // namespace qv
