#pragma once
#include <atomic>
#include <string>

#include "lib/startup_file.h"
#include "services/journal/journal_store.h"
#include "services/watcher/watch_table.h"

namespace qv {

/// The one shared state of the host, alive from start-up until exit. The
/// watch table, the start-up slot and the journal store each guard
/// themselves; no code path holds two of their locks.
struct AppState {
  std::string cache_dir;  // per-user cache directory; renders live in cache_dir/renders
  WatchTable watches;
  StartupFileSlot startup_file;
  JournalStore journals;  // per-user data directory's "journals"
  /// Set by the window when its page's web process died and the page was
  /// loaded again; the page takes it once.
  std::atomic<bool> page_recovered{false};

  AppState(std::string cache_directory, std::optional<StartupFile> startup, std::string data_directory)
      : cache_dir(std::move(cache_directory)),
        startup_file(std::move(startup)),
        journals(std::move(data_directory)) {}
};

}  // namespace qv
