#include "commands/bind_commands.h"
#include "services/images/image_assets.h"
#include "services/images/picture_references.h"

namespace qv {
namespace {

template <typename Value>
CommandResult answer(Result<Value>&& outcome) {
  return CommandResult::from(std::move(outcome), [](const Value& value) { return to_json(value); });
}

// The schema has already checked that every element is an integer 0..255.
std::string bytes_of(const json& array) {
  std::string bytes;
  bytes.reserve(array.size());
  for (const auto& value : array) bytes.push_back(char(value.get<unsigned>()));
  return bytes;
}

}  // namespace

std::vector<Command> image_commands() {
  return {
      // `extension` is accepted but unused: the saved extension follows the
      // format the bytes carry, whatever the caller guessed.
      command("save_image_bytes", {{"data", BYTES}, {"projectDir", S}, {"assetDirName", S}, {"extension", S}}, direct,
              [](const json& args, CommandContext&) {
                return answer(save_image_asset(bytes_of(args["data"]), "image", args["projectDir"].get<std::string>(),
                                               args["assetDirName"].get<std::string>()));
              }),
      command("copy_image_to_assets", {{"source", S}, {"projectDir", S}, {"assetDirName", S}}, direct,
              [](const json& args, CommandContext&) {
                return answer(copy_image_to_assets(args["source"].get<std::string>(),
                                                   args["projectDir"].get<std::string>(),
                                                   args["assetDirName"].get<std::string>()));
              }),
      command(
          "image_dimensions", {{"path", S}}, direct,
          [](const json& args, CommandContext&) { return answer(image_dimensions(args["path"].get<std::string>())); }),
      // A task: it reads every Markdown file of a folder tree. `names` are
      // file names separated by "/".
      command("find_picture_references", {{"folder", S}, {"names", S}}, task,
              [](const json& args, CommandContext&) {
                auto names = picture_names(args["names"].get_ref<const std::string&>());
                if (auto* failure = failure_of(names)) return answer(Result<ReferenceScan>(*failure));
                return answer(find_picture_references(args["folder"].get<std::string>(),
                                                      std::get<std::vector<std::string>>(names)));
              }),
  };
}

}  // namespace qv
