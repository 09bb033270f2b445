#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "services/watcher/file_monitor.h"

namespace qv {

class EventSink;

/// Active file watches, keyed by `watch_key`, behind one lock that is held
/// for the whole of each operation. All watches share one `FileMonitor`
/// (one inotify instance, one thread); destroying the table stops and joins
/// that thread.
class WatchTable {
 public:
  WatchTable();
  ~WatchTable();
  WatchTable(const WatchTable&) = delete;
  WatchTable& operator=(const WatchTable&) = delete;

  /// Starts watching `path` (a second call for the same file does nothing).
  /// Events go to `events`, which must outlive the table.
  Outcome watch(const std::string& path, EventSink& events);

  /// Stops watching `path` without waiting for the monitor's thread; a path
  /// that is not watched is fine.
  Outcome unwatch(const std::string& path);

  std::size_t size() const;

 private:
  struct Entry {
    FileMonitor::Id id;
    std::string absolute_path;
  };
  using Watches = std::map<std::string, Entry>;
  Watches::iterator find(const std::string& key, const std::string& absolute);

  mutable std::mutex mutex_;
  // Set when an operation ended by an exception half-way; the table's
  // content can no longer be trusted.
  bool poisoned_ = false;
  Watches watches_;
  // Its own lock is taken inside ours, never the other way round.
  FileMonitor monitor_;
};

}  // namespace qv
