#include <variant>

#include "commands/bind_commands.h"
#include "services/git/git_service.h"

namespace qv {

namespace {

const std::string& text_arg(const json& args, const char* key) { return args.at(key).get_ref<const std::string&>(); }

template <class Value, class ToJson>
CommandResult answer(std::variant<Value, GitFailure>&& outcome, ToJson to_json_value) {
  if (auto* failure = std::get_if<GitFailure>(&outcome)) return CommandResult::failure(std::move(failure->message));
  return CommandResult::success(to_json_value(std::get<Value>(outcome)));
}

json as_text(const std::string& text) { return json(text); }

}  // namespace

void bind_git_commands(CommandTable& table) {
  table.bind("git_status", [](const json& args, CommandContext&) {
    return answer(git_status(text_arg(args, "repoPath")), [](const GitStatus& status) { return to_json(status); });
  });
  table.bind("git_diff", [](const json& args, CommandContext&) {
    return answer(git_diff(text_arg(args, "repoPath"), text_arg(args, "path"), args.at("staged").get<bool>()),
                  as_text);
  });
  table.bind("git_commit", [](const json& args, CommandContext&) {
    return answer(git_commit(text_arg(args, "repoPath"), text_arg(args, "message")), as_text);
  });
}

}  // namespace qv
