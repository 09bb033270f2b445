/*
 * Builds the git command table: each entry names a command and its typed arguments, runs as a
 * task, and passes the checked strings and flag straight to a git service function. The service's
 * Result becomes a CommandResult, and status and head text are turned into JSON by a mapper.
 */
#include "commands/bind_commands.h"
#include "services/git/git_head_text.h"
#include "services/git/git_service.h"
#include "services/git/git_staging.h"

namespace qv {

namespace {

// Returns a reference into args without copying. at() throws when the key is missing and get_ref
// throws when the value is not a string, so this relies on the schema's S having checked both.
const std::string& text_arg(const json& args, const char* key) { return args.at(key).get_ref<const std::string&>(); }

}  // namespace

std::vector<Command> git_commands() {
  return {
      command("git_status", {{"repoPath", S}}, task,
              [](const json& args, CommandContext&) {
                // The second argument converts a successful GitStatus into the JSON of the reply.
                return CommandResult::from(git_status(text_arg(args, "repoPath")),
                                           [](const GitStatus& status) { return to_json(status); });
              }),
      command("git_diff", {{"repoPath", S}, {"path", S}, {"staged", B}}, task,
              [](const json& args, CommandContext&) {
                // The flag goes to git_diff as is; B in the schema declares it boolean, which
                // get<bool> needs.
                return CommandResult::from(
                    git_diff(text_arg(args, "repoPath"), text_arg(args, "path"), args.at("staged").get<bool>()));
              }),
      command("git_commit", {{"repoPath", S}, {"message", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_commit(text_arg(args, "repoPath"), text_arg(args, "message")));
              }),
      command("git_stage", {{"repoPath", S}, {"path", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_stage(text_arg(args, "repoPath"), text_arg(args, "path")));
              }),
      command("git_unstage", {{"repoPath", S}, {"path", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_unstage(text_arg(args, "repoPath"), text_arg(args, "path")));
              }),
      command("git_stage_all", {{"repoPath", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_stage_all(text_arg(args, "repoPath")));
              }),
      command("git_head_text", {{"repoPath", S}, {"path", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(git_head_text(text_arg(args, "repoPath"), text_arg(args, "path")),
                                           [](const HeadText& head) {
                                             // HeadText is mapped by hand, so only its two fields,
                                             // tracked and text, reach the page.
                                             return json{{"tracked", head.tracked}, {"text", head.text}};
                                           });
              }),
  };
}

}  // namespace qv
