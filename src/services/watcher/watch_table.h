#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class EventSink;
class FileWatch;

/// Active file watches, keyed by `watch_key`, behind one lock that is held
/// for the whole of each operation. Each watch owns one worker thread;
/// destroying the table stops and joins them all.
class WatchTable {
 public:
  WatchTable();
  ~WatchTable();
  WatchTable(const WatchTable&) = delete;
  WatchTable& operator=(const WatchTable&) = delete;

  /// Starts watching `path` (a second call for the same file does nothing).
  /// Events go to `events`, which must outlive the table. Answers the
  /// failure message, or nothing on success.
  std::optional<std::string> watch(const std::string& path, EventSink& events);

  /// Stops watching `path` without waiting for its worker; a path that is
  /// not watched is fine.
  std::optional<std::string> unwatch(const std::string& path);

  std::size_t size() const;

 private:
  using Watches = std::map<std::string, std::unique_ptr<FileWatch>>;
  Watches::iterator find(const std::string& key, const std::string& absolute);
  void reap_stopped_workers();

  mutable std::mutex mutex_;
  // Set when an operation ended by an exception half-way; the table's
  // content can no longer be trusted.
  bool poisoned_ = false;
  Watches watches_;
  // Unwatched entries whose workers are still winding down; joined later
  // so that `unwatch` never waits.
  std::vector<std::unique_ptr<FileWatch>> stopping_;
};

}  // namespace qv
