/*
 * Implements FileWatch, which gives each watched file its own inotify descriptor, eventfd and
 * worker thread. `start` checks the path, opens both descriptors, registers the file's directory
 * (and a link target's directory), takes the baseline hash and only then launches the worker. The
 * worker's `run` waits in `wait_for` slices; a relevant notification opens a burst that each
 * further relevant notification extends by `burst_quiet`, after which `check_file` rehashes and
 * emits. Quiet slices are used to retry directories that disappeared. Stopping sets `stop_` and
 * writes the eventfd so a blocked poll returns, and the destructor joins the worker before closing
 * the descriptors it polls.
 */
#include "services/watcher/file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "lib/event_sink.h"
#include "lib/json.h"
#include "platform/text.h"
#include "services/watcher/content_hash.h"

namespace qv {
namespace {

// Opening and reading the file (our own hashing included) is never
// subscribed, so the worker cannot wake itself up.
constexpr std::uint32_t watched_kinds = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR | IN_EXCL_UNLINK;

std::string error_text(int error_number) { return std::strerror(error_number); }

bool is_directory(const std::string& path) {
  struct stat details{};
  return ::stat(path.c_str(), &details) == 0 && S_ISDIR(details.st_mode);
}

std::pair<std::string, std::string> split_directory(const std::string& path) {
  std::filesystem::path p(path);
  std::string directory = p.parent_path().string();
  return {directory.empty() ? "." : directory, p.filename().string()};
}

}  // namespace

FileWatch::FileWatch(std::string given_path, std::string absolute_path, EventSink& events)
    : given_path_(std::move(given_path)), absolute_path_(std::move(absolute_path)), events_(events) {}

// The worker is joined before the descriptors close, since it may be inside poll or read on them.
FileWatch::~FileWatch() {
  request_stop();
  if (worker_.joinable()) worker_.join();
  if (notifier_ >= 0) ::close(notifier_);
  if (waker_ >= 0) ::close(waker_);
}

// The flag is stored before the write, so a worker woken by the eventfd already sees it; before
// start opened the eventfd there is no worker to wake.
void FileWatch::request_stop() {
  stop_.store(true);
  if (waker_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(waker_, &one, sizeof one);
  }
}

std::variant<std::unique_ptr<FileWatch>, std::string> FileWatch::start(const std::string& given_path,
                                                                       const std::string& absolute_path,
                                                                       EventSink& events) {
  using Outcome = std::variant<std::unique_ptr<FileWatch>, std::string>;
  const std::string shown = lossy_utf8(absolute_path);
  if (absolute_path.find('\0') != std::string::npos || !is_directory(split_directory(absolute_path).first)) {
    return Outcome(std::in_place_index<1>, "无法监听 " + shown + "：所在目录不存在");
  }
  // Any early return below destroys the watch, whose destructor closes whichever descriptors were
  // opened; no worker exists yet to join.
  std::unique_ptr<FileWatch> watch(new FileWatch(given_path, absolute_path, events));
  watch->notifier_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch->notifier_ < 0) return Outcome(std::in_place_index<1>, "创建文件监听器失败: " + error_text(errno));
  watch->waker_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (watch->waker_ < 0) return Outcome(std::in_place_index<1>, "创建文件监听器失败: " + error_text(errno));
  // Only a failure on the file's own directory becomes a message.
  if (auto error = watch->register_targets()) return Outcome(std::in_place_index<1>, "无法监听 " + shown + ": " + *error);

  // The baseline is taken before the command returns, so a write that
  // follows `watch_file` at once can never be mistaken for the baseline.
  watch->take_baseline();
  try {
    // The raw pointer stays valid because the owning unique_ptr's destructor joins this thread
    // before the object goes.
    watch->worker_ = std::thread([raw = watch.get()] { raw->run(); });
  } catch (const std::system_error& error) {
    return Outcome(std::in_place_index<1>, "创建文件监听器失败: " + error_text(error.code().value()));
  }
  return Outcome(std::move(watch));
}

// Fills targets_ with the file's directory first and an optional link target second, then
// registers each one.
std::optional<std::string> FileWatch::register_targets() {
  auto [directory, name] = split_directory(absolute_path_);
  targets_.push_back({directory, name, -1});
  // A link's target lives in another directory whose in-place writes the
  // link's directory never hears about; watch that one as well.
  struct stat details{};
  if (::lstat(absolute_path_.c_str(), &details) == 0 && S_ISLNK(details.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(absolute_path_.c_str(), nullptr), &std::free);
    if (resolved) {
      auto [target_directory, target_name] = split_directory(resolved.get());
      if (target_directory != directory || target_name != name) targets_.push_back({target_directory, target_name, -1});
    }
  }
  // errno is read directly after the failing inotify_add_watch, before anything else can change
  // it.
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    targets_[i].descriptor = ::inotify_add_watch(notifier_, targets_[i].directory.c_str(), watched_kinds);
    // Only the file's own directory is essential; the link target's is a bonus.
    if (targets_[i].descriptor < 0 && i == 0) return error_text(errno);
  }
  return std::nullopt;
}

void FileWatch::run() {
  while (!stopping()) {
    Wake wake = wait_for(wait_slice);
    if (wake == Wake::stopped) break;
    if (wake == Wake::nothing) {
      // A quiet 500 ms slice is when lost directories are retried; a reattached directory means
      // changes went unheard, so the file is checked at once.
      if (rearm_lost_targets()) check_file();
      continue;
    }
    if (wake == Wake::irrelevant) continue;

    // Events at 0, 150 and 300 ms give one check at about 500 ms.
    auto deadline = std::chrono::steady_clock::now() + burst_quiet;
    bool stopped = false;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      if (stopping()) {
        stopped = true;
        break;
      }
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      Wake next = wait_for(left);
      if (next == Wake::stopped) {
        stopped = true;
        break;
      }
      // Irrelevant events and EINTR do not extend the burst; the loop just waits out what is left.
      if (next == Wake::relevant) deadline = std::chrono::steady_clock::now() + burst_quiet;
    }
    if (stopped || stopping()) break;
    check_file();
  }
  // Lets the owner see that the worker ended, also after a poll error.
  finished_.store(true);
}

FileWatch::Wake FileWatch::wait_for(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{waker_, POLLIN, 0}, {notifier_, POLLIN, 0}};
  int ready = ::poll(fds, 2, int(timeout.count()));
  // The eventfd is written only by request_stop and never drained, so once readable it keeps every
  // later wait stopped.
  if (stopping() || (ready > 0 && (fds[0].revents & POLLIN))) return Wake::stopped;
  if (ready < 0) return errno == EINTR ? Wake::irrelevant : Wake::stopped;
  if (ready == 0) return Wake::nothing;
  if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return Wake::stopped;
  return drain_notifications() ? Wake::relevant : Wake::irrelevant;
}

// IN_Q_OVERFLOW carries watch descriptor -1, so it matches no target and only marks the batch
// relevant.
bool FileWatch::drain_notifications() {
  alignas(inotify_event) char buffer[16384];
  bool relevant = false;
  for (;;) {
    ssize_t got = ::read(notifier_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      // Lost notifications may have hidden a change: look again.
      if (event->mask & IN_Q_OVERFLOW) relevant = true;
      for (auto& target : targets_) {
        if (target.descriptor < 0 || event->wd != target.descriptor) continue;
        if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          // The directory itself went away or moved: the path no longer
          // reaches the file it named, and this watch descriptor is spent.
          if (!(event->mask & IN_IGNORED)) ::inotify_rm_watch(notifier_, target.descriptor);
          target.descriptor = -1;
          relevant = true;
        } else if (event->len > 0 && target.name == event->name) {
          relevant = true;
        }
      }
    }
  }
  return relevant;
}

// Answers whether at least one directory was attached again.
bool FileWatch::rearm_lost_targets() {
  bool rearmed = false;
  for (auto& target : targets_) {
    if (target.descriptor >= 0 || !is_directory(target.directory)) continue;
    target.descriptor = ::inotify_add_watch(notifier_, target.directory.c_str(), watched_kinds);
    rearmed = rearmed || target.descriptor >= 0;
  }
  return rearmed;
}

// A failed hash leaves no hash and the file counts as absent, so its first readable content later
// emits "file-changed".
void FileWatch::take_baseline() {
  auto hash = file_content_hash(absolute_path_);
  if (auto* digest = std::get_if<std::string>(&hash)) last_hash_ = *digest;
  known_to_exist_ = last_hash_.has_value();
}

void FileWatch::check_file() {
  auto hash = file_content_hash(absolute_path_);
  try {
    if (auto* digest = std::get_if<std::string>(&hash)) {
      if (last_hash_ == *digest) return;
      last_hash_ = *digest;
      known_to_exist_ = true;
      events_.emit("file-changed", json{{"path", given_path_}, {"hash", *digest}});
      return;
    }
    struct stat details{};
    // Removal is reported only when the file was known to exist and stat now fails; an unreadable
    // file still present stays silent.
    if (known_to_exist_ && ::stat(absolute_path_.c_str(), &details) != 0) {
      last_hash_.reset();
      known_to_exist_ = false;
      events_.emit("file-removed", json{{"path", given_path_}});
    }
  } catch (...) {
    // A failed delivery must not end the watch; the next change is sent anew.
  }
}

}  // namespace qv
