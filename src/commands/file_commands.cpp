#include <string>
#include <variant>

#include "commands/bind_commands.h"
#include "services/files/atomic_write.h"
#include "services/files/list_directory.h"
#include "services/files/paths.h"
#include "services/files/read_text_file.h"

namespace qv {

namespace {

std::string path_argument(const json& args) {
  return args.at("path").get<std::string>();
}

CommandResult done_or_failed(const std::optional<std::string>& failure) {
  return failure ? CommandResult::failure(*failure) : CommandResult::success();
}

}  // namespace

void bind_file_commands(CommandTable& table) {
  table.bind("read_file", [](const json& args, CommandContext&) {
    auto read = read_text_file(path_argument(args));
    if (auto* failure = std::get_if<Failure>(&read)) return CommandResult::failure(failure->message);
    return CommandResult::success(std::move(std::get<std::string>(read)));
  });
  table.bind("write_file", [](const json& args, CommandContext&) {
    const auto& content = args.at("content").get_ref<const std::string&>();
    return done_or_failed(write_file_atomically(path_argument(args), content));
  });
  table.bind("list_dir", [](const json& args, CommandContext&) {
    auto listed = list_directory(path_argument(args));
    if (auto* failure = std::get_if<Failure>(&listed)) return CommandResult::failure(failure->message);
    json entries = json::array();
    for (const auto& entry : std::get<std::vector<DirEntry>>(listed)) entries.push_back(to_json(entry));
    return CommandResult::success(std::move(entries));
  });
  table.bind("create_dir", [](const json& args, CommandContext&) {
    return done_or_failed(create_directory_tree(path_argument(args)));
  });
  table.bind("file_exists", [](const json& args, CommandContext&) {
    return CommandResult::success(path_exists(path_argument(args)));
  });
}

}  // namespace qv
