#pragma once
#include <string>

#include "lib/startup_file.h"
#include "services/watcher/watch_table.h"

namespace qv {

/// The one shared state of the host, alive from start-up until exit. The
/// watch table and the start-up slot each guard themselves; no code path
/// holds both locks.
struct AppState {
  std::string cache_dir;  // per-user cache directory; renders live in cache_dir/renders
  WatchTable watches;
  StartupFileSlot startup_file;

  AppState(std::string cache_directory, std::optional<std::string> startup)
      : cache_dir(std::move(cache_directory)), startup_file(std::move(startup)) {}
};

}  // namespace qv
