#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "lib/startup_file.h"

namespace qv {

/// What the set-up step resolves before any window shows.
struct HostSetup {
  std::string cache_dir;
  std::string data_dir;
  std::optional<StartupFile> startup_file;
  std::string state_dir;
};

/// Resolves the cache and data directories and the start-up file (made
/// absolute against the process's working directory and the home folder);
/// answers the failure ("无法定位应用缓存目录: …") when the cache directory is
/// unknown.
Result<HostSetup> prepare_host(const std::vector<std::string>& argv);

/// The line a failed start-up prints on standard error.
std::string startup_failure_line(const std::string& description);

}  // namespace qv
