#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "lib/result.h"
#include "platform/file_handle.h"

namespace qv {

class EventSink;

/// Every watched file of the process, served by one inotify instance and one
/// thread, so that the number of watches is bounded by inotify's watch limit
/// (a per-user pool in the hundred thousands) rather than its instance limit
/// (128 per user by default).
///
/// A file is followed through its directory (and, for a link, the directory
/// of the file it points to), so that a save that renames a new file over the
/// old one, a delete and a re-creation are all seen. Files of one directory
/// share that directory's inotify watch. Each file keeps its own burst: its
/// notifications are merged until it has been quiet for `burst_quiet`, then
/// the file is hashed once and "file-changed" or "file-removed" is emitted
/// when the content really moved. A busy file never holds back another's
/// event; only the one read and hash of each due file is done in turn.
///
/// The thread starts with the first watch, sleeps while nothing is due, and
/// is stopped and joined by the destructor. Its lock is private: it is never
/// held while a file is read or an event is emitted.
class FileMonitor {
 public:
  using Id = std::uint64_t;

  FileMonitor();
  /// Stops the thread and waits for it (at most the read of one file).
  ~FileMonitor();
  FileMonitor(const FileMonitor&) = delete;
  FileMonitor& operator=(const FileMonitor&) = delete;

  /// Starts following a file and takes its first hash before answering, or
  /// answers why not. `given_path` is echoed in events;
  /// `absolute_path` is read. `events` must outlive the monitor.
  Result<Id> add(const std::string& given_path, const std::string& absolute_path, EventSink& events);

  /// Stops following a file without waiting for the thread. At most one
  /// event for it, already on its way out, may still be emitted.
  void remove(Id id);

  static constexpr std::chrono::milliseconds burst_quiet{200};
  /// How often directories that went away are looked for again.
  static constexpr std::chrono::milliseconds rearm_interval{500};

 private:
  using Clock = std::chrono::steady_clock;
  struct Target {
    std::string directory;
    std::string name;
    int descriptor = -1;  // inotify watch descriptor; -1 while the directory is gone
  };
  struct Watched {
    std::string given_path;
    std::string absolute_path;
    EventSink* events = nullptr;
    std::vector<Target> targets;
    std::optional<std::string> last_hash;
    bool known_to_exist = false;
    bool baseline_taken = false;  // checks wait for the first hash of `add`
    std::optional<Clock::time_point> due;  // end of the running burst
  };

  Outcome start_locked();
  void attach(Id id, Target& target);
  void detach(Id id, Target& target);
  void run();
  void read_notifications(Clock::time_point now);
  void rearm_lost_targets(Clock::time_point now);
  std::optional<Id> next_due(Clock::time_point now) const;
  int poll_timeout(Clock::time_point now) const;
  void check(std::unique_lock<std::mutex>& lock, Id id);
  void wake() const;

  std::mutex mutex_;
  std::map<Id, Watched> watched_;
  // inotify watch descriptor → the files with a target there, once per target.
  std::unordered_map<int, std::vector<Id>> directories_;
  std::optional<Clock::time_point> next_rearm_;
  Id next_id_ = 1;
  bool stopping_ = false;
  FileHandle notifier_;  // inotify descriptor
  FileHandle waker_;     // eventfd that interrupts the thread's wait
  std::thread thread_;
};

}  // namespace qv
