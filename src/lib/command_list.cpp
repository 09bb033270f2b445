// The complete bridge contract: every command the host serves, its argument
// keys with their JSON types, and whether it runs directly or as a task.
#include "lib/command_table.h"

namespace qv {

namespace {
// Short aliases keep each row of the table on one line.
constexpr auto S = ArgType::string;
constexpr auto SN = ArgType::string_or_null;
constexpr auto B = ArgType::boolean;
constexpr auto BYTES = ArgType::byte_array;
// Run modes used in the third column of each row.
constexpr auto direct = RunMode::direct;
constexpr auto task = RunMode::task;
}  // namespace

// Each row is {name, arguments, run mode}; check_arguments requires every listed key, so each
// argument here is mandatory, and the page can send null only for the "sidecar" arguments typed
// SN.
std::vector<CommandSpec> standard_command_specs() {
  return {
      {"get_app_dirs", {}, direct},
      {"take_startup_file", {}, direct},
      {"read_file", {{"path", S}}, direct},
      {"write_file", {{"path", S}, {"content", S}}, direct},
      {"list_dir", {{"path", S}}, direct},
      {"create_dir", {{"path", S}}, direct},
      {"file_exists", {{"path", S}}, direct},
      {"save_image_bytes", {{"data", BYTES}, {"projectDir", S}, {"assetDirName", S}, {"extension", S}}, direct},
      {"copy_image_to_assets", {{"source", S}, {"projectDir", S}, {"assetDirName", S}}, direct},
      {"image_dimensions", {{"path", S}}, direct},
      {"watch_file", {{"path", S}}, direct},
      {"unwatch_file", {{"path", S}}, direct},
      {"git_status", {{"repoPath", S}}, task},
      {"git_diff", {{"repoPath", S}, {"path", S}, {"staged", B}}, task},
      {"git_commit", {{"repoPath", S}, {"message", S}}, task},
      {"detect_diagram_tools", {{"sidecar", SN}}, direct},
      {"render_mermaid", {{"code", S}, {"theme", S}, {"sidecar", SN}}, task},
      {"get_cached_render", {{"kind", S}, {"code", S}, {"theme", S}}, task},
      {"put_cached_render", {{"kind", S}, {"code", S}, {"theme", S}, {"svg", S}}, task},
      {"get_cache_size", {}, task},
      {"clear_cache", {}, task},
      {"export_html", {{"html", S}, {"outputPath", S}}, direct},
      {"export_pdf", {{"html", S}, {"outputPath", S}}, task},
  };
}

}  // namespace qv
