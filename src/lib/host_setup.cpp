#include "lib/host_setup.h"

#include <filesystem>

#include "lib/app_dirs.h"
#include "lib/startup_file.h"

namespace qv {

Result<HostSetup> prepare_host(const std::vector<std::string>& argv) {
  auto dirs = current_app_dirs();
  if (auto* failure = std::get_if<Failure>(&dirs)) return Failure{"无法定位应用缓存目录: " + failure->message};
  auto& found = std::get<AppDirs>(dirs);
  // A working directory that was removed has no name; a relative argument
  // is then taken from the root and reported as missing there.
  std::error_code ignored;
  auto working_dir = std::filesystem::current_path(ignored).string();
  PathBase base{working_dir.empty() ? "/" : working_dir, found.home_dir};
  return HostSetup{found.cache_dir, found.data_dir, startup_file_from_arguments(argv, base), found.state_dir};
}

std::string startup_failure_line(const std::string& description) {
  return "Quirevale 启动失败: " + description;
}

}  // namespace qv
