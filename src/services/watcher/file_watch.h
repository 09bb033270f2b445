#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace qv {

class EventSink;

/// One watched file and its worker thread. The file's directory is watched
/// with inotify (not the file itself), so that a save that renames a new
/// file over the old one, a delete and a re-creation are all seen. The
/// worker merges each burst of notifications, hashes the file once and
/// emits "file-changed" or "file-removed" when the content really moved.
class FileWatch {
 public:
  /// Registers the watch and starts its worker, or answers the failure
  /// message. `given_path` is echoed in events; `absolute_path` is read.
  static std::variant<std::unique_ptr<FileWatch>, std::string> start(const std::string& given_path,
                                                                     const std::string& absolute_path,
                                                                     EventSink& events);
  /// Stops the worker and waits for it.
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  /// Asks the worker to end without waiting; it ends promptly, having sent
  /// at most the one event of a burst it was already reading.
  void request_stop();
  bool finished() const { return finished_.load(); }
  const std::string& absolute_path() const { return absolute_path_; }

  static constexpr std::chrono::milliseconds wait_slice{500};
  static constexpr std::chrono::milliseconds burst_quiet{200};

 private:
  struct Target {
    std::string directory;
    std::string name;
    int descriptor = -1;  // inotify watch descriptor; -1 while the directory is gone
  };
  enum class Wake { nothing, stopped, relevant, irrelevant };

  FileWatch(std::string given_path, std::string absolute_path, EventSink& events);
  std::optional<std::string> register_targets();
  void run();
  Wake wait_for(std::chrono::milliseconds timeout);
  bool drain_notifications();
  bool rearm_lost_targets();
  void take_baseline();
  void check_file();
  bool stopping() const { return stop_.load(); }

  std::string given_path_;
  std::string absolute_path_;
  EventSink& events_;
  std::vector<Target> targets_;
  std::optional<std::string> last_hash_;
  bool known_to_exist_ = false;
  int notifier_ = -1;  // inotify descriptor, owned
  int waker_ = -1;     // eventfd that interrupts the worker's wait, owned
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::thread worker_;
};

}  // namespace qv
