/*
 * Declares the file commands, each taking a path string and mapping a file-service outcome onto a
 * CommandResult. Reads, writes, directory creation and the existence check run directly on the
 * calling thread. Listing a folder runs as a task, and its entries are turned into a JSON array.
 */
#include <string>

#include "commands/bind_commands.h"
#include "services/files/atomic_write.h"
#include "services/files/list_directory.h"
#include "services/files/paths.h"
#include "services/files/read_text_file.h"

namespace qv {

namespace {

std::string path_argument(const json& args) { return args.at("path").get<std::string>(); }

}  // namespace

std::vector<Command> file_commands() {
  return {
      command(
          "read_file", {{"path", S}}, direct,
          [](const json& args, CommandContext&) { return CommandResult::from(read_text_file(path_argument(args))); }),
      command("write_file", {{"path", S}, {"content", S}}, direct,
              [](const json& args, CommandContext&) {
                // A reference into the request's JSON, so content of many megabytes is not copied
                // before the write.
                const auto& content = args.at("content").get_ref<const std::string&>();
                return CommandResult::from(write_file_atomically(path_argument(args), content));
              }),
      // A task: listing a folder of many thousand entries would otherwise
      // hold the window (and the user's typing) while the disk answers.
      command("list_dir", {{"path", S}}, task,
              [](const json& args, CommandContext&) {
                return CommandResult::from(list_directory(path_argument(args)),
                                           [](const std::vector<DirEntry>& listed) {
                                             // Starts as an empty array, so an empty folder
                                             // answers [] rather than null; entries keep the order
                                             // list_directory gives.
                                             json entries = json::array();
                                             for (const auto& entry : listed) entries.push_back(to_json(entry));
                                             return entries;
                                           });
              }),
      command("create_dir", {{"path", S}}, direct,
              [](const json& args, CommandContext&) {
                return CommandResult::from(create_directory_tree(path_argument(args)));
              }),
      command(
          "file_exists", {{"path", S}}, direct,
          [](const json& args, CommandContext&) { return CommandResult::success(path_exists(path_argument(args))); }),
  };
}

}  // namespace qv
