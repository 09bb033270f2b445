#include "lib/startup_file.h"

#include <sys/stat.h>

namespace qv {

std::optional<std::string> StartupFileSlot::take() {
  std::lock_guard lock(mutex_);
  auto value = std::move(path_);
  path_.reset();
  return value;
}

std::optional<std::string> startup_file_from_arguments(const std::vector<std::string>& argv) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const auto& arg = argv[i];
    if (arg.empty() || arg.front() == '-') continue;
    struct stat info {};
    if (::stat(arg.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return arg;
  }
  return std::nullopt;
}

}  // namespace qv
