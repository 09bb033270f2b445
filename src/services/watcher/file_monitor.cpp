/*
 * Implements FileMonitor, where one inotify descriptor and one background thread serve every
 * watched file. `add` checks the path, records the file's directory (and a link target's
 * directory) as targets, attaches inotify watches under the mutex, starts the thread lazily, then
 * hashes the file outside the lock to set the baseline. The thread in `run` checks files whose
 * burst deadline has passed, re-attaches directories that vanished, and otherwise polls the
 * eventfd and inotify descriptor. Notifications only move a file's `due` time forward; `check`
 * rehashes and emits with the lock released. `directories_` maps each inotify watch descriptor to
 * the ids sharing it, so `detach` removes the kernel watch only when its last user leaves.
 */
#include "services/watcher/file_monitor.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "lib/event_sink.h"
#include "lib/json.h"
#include "platform/text.h"
#include "services/watcher/content_hash.h"

namespace qv {
namespace {

// Opening and reading the file (our own hashing included) is never
// subscribed, so the thread cannot wake itself up.
constexpr std::uint32_t watched_kinds = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR | IN_EXCL_UNLINK;

std::string error_text(int error_number) { return std::strerror(error_number); }

// Uses stat, so a link to a directory counts; a missing path or any stat error answers false.
bool is_directory(const std::string& path) {
  struct stat details{};
  return ::stat(path.c_str(), &details) == 0 && S_ISDIR(details.st_mode);
}

// A bare name such as "notes.md" has an empty parent and yields "." and "notes.md", so inotify
// still gets a directory to watch.
std::pair<std::string, std::string> split_directory(const std::string& path) {
  std::filesystem::path p(path);
  std::string directory = p.parent_path().string();
  return {directory.empty() ? "." : directory, p.filename().string()};
}

}  // namespace

FileMonitor::FileMonitor() = default;

// The flag is set and the eventfd written under the lock; if the thread is between its stopping_
// test and poll, the pending eventfd count still makes poll return at once.
FileMonitor::~FileMonitor() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake();
  }
  if (thread_.joinable()) thread_.join();
}

Result<FileMonitor::Id> FileMonitor::add(const std::string& given_path, const std::string& absolute_path,
                                         EventSink& events) {
  const std::string shown = lossy_utf8(absolute_path);
  auto [directory, name] = split_directory(absolute_path);
  // A path holding a NUL byte cannot reach the system calls. Only a missing parent directory is
  // refused: a missing file is accepted and awaited through its directory.
  if (absolute_path.find('\0') != std::string::npos || !is_directory(directory)) {
    return Failure{"无法监听 " + shown + "：所在目录不存在"};
  }
  // Target 0 is always the file's own directory; no hash, not known to exist, baseline not taken,
  // nothing due.
  Watched watched{given_path, absolute_path, &events, {{directory, name}}, std::nullopt, false, false, std::nullopt};
  // A link's target lives in another directory whose in-place writes the
  // link's directory never hears about; follow that one as well.
  struct stat details{};
  // realpath fails for a dangling link, which then keeps only its own directory.
  if (::lstat(absolute_path.c_str(), &details) == 0 && S_ISLNK(details.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(absolute_path.c_str(), nullptr), &std::free);
    if (resolved) {
      auto [target_directory, target_name] = split_directory(resolved.get());
      // A resolved path equal to the first target would only list the id twice under one watch
      // descriptor.
      if (target_directory != directory || target_name != name) {
        watched.targets.push_back({target_directory, target_name});
      }
    }
  }

  Id id;
  {
    std::lock_guard lock(mutex_);
    auto started = start_locked();
    // start_locked creates only what is still missing, so a later add retries after a partial
    // failure.
    if (auto* failure = failure_of(started)) return Failure{"创建文件监听器失败: " + failure->message};
    id = next_id_++;
    // A failure on target 0 returns before anything was attached or stored; the id number just
    // taken is not handed out again.
    for (std::size_t i = 0; i < watched.targets.size(); ++i) {
      attach(id, watched.targets[i]);
      if (watched.targets[i].descriptor >= 0) continue;
      if (i == 0) {
        // Only the file's own directory is essential; the link target's is a bonus.
        int error = errno;
        return Failure{"无法监听 " + shown + ": " + error_text(error)};
      }
      // A missing link-target directory is left for the rearm pass; waking the thread makes it
      // recompute its poll timeout with the new rearm time.
      if (!next_rearm_) {
        next_rearm_ = Clock::now() + rearm_interval;
        wake();
      }
    }
    watched_.emplace(id, std::move(watched));
  }

  // The first hash is taken after the directory is followed and before the
  // command answers: a write that follows `watch_file` at once is then
  // never mistaken for the first content, and none in between goes unseen.
  auto hash = file_content_hash(absolute_path);
  // While unlocked, the thread may already have set `due` for this entry, but next_due and
  // poll_timeout skip it until baseline_taken is true. A failed hash leaves last_hash empty, so
  // the file counts as absent.
  std::lock_guard lock(mutex_);
  Watched& entry = watched_.at(id);
  if (auto* digest = std::get_if<std::string>(&hash)) entry.last_hash = *digest;
  entry.known_to_exist = entry.last_hash.has_value();
  entry.baseline_taken = true;
  // The thread may be sleeping with a timeout computed while this entry was skipped, so it is
  // woken to include the pending due time.
  if (entry.due) wake();
  return id;
}

// An unknown or already removed id does nothing.
void FileMonitor::remove(Id id) {
  std::lock_guard lock(mutex_);
  auto found = watched_.find(id);
  if (found == watched_.end()) return;
  for (auto& target : found->second.targets) detach(id, target);
  watched_.erase(found);
}

// Each resource is created only when absent; the thread is started only while thread_ is not
// joinable, so repeated calls reuse one thread.
Outcome FileMonitor::start_locked() {
  if (!notifier_.is_open()) {
    notifier_ = FileHandle(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!notifier_.is_open()) return Failure{error_text(errno)};
  }
  if (!waker_.is_open()) {
    waker_ = FileHandle(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!waker_.is_open()) return Failure{error_text(errno)};
  }
  if (!thread_.joinable()) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
      return Failure{error_text(error.code().value())};
    }
  }
  return Done{};
}

// On failure the descriptor stays negative and errno is left from inotify_add_watch for add to
// report. inotify answers the same descriptor for a directory already watched, so files of one
// directory append to one list.
void FileMonitor::attach(Id id, Target& target) {
  target.descriptor = ::inotify_add_watch(notifier_.get(), target.directory.c_str(), watched_kinds);
  if (target.descriptor >= 0) directories_[target.descriptor].push_back(id);
}

// A negative descriptor means nothing was registered, so there is nothing to undo.
void FileMonitor::detach(Id id, Target& target) {
  if (target.descriptor < 0) return;
  auto found = directories_.find(target.descriptor);
  if (found != directories_.end()) {
    auto& ids = found->second;
    if (auto at = std::find(ids.begin(), ids.end(), id); at != ids.end()) ids.erase(at);
    // The last file of a directory takes its inotify watch with it.
    if (ids.empty()) {
      ::inotify_rm_watch(notifier_.get(), target.descriptor);
      directories_.erase(found);
    }
  }
  target.descriptor = -1;
}

// The lock is held except during poll; each pass does one check or one rearm and then re-reads all
// state, since commands may have run meanwhile.
void FileMonitor::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto now = Clock::now();
    if (auto id = next_due(now)) {
      check(lock, *id);
      continue;
    }
    if (next_rearm_ && *next_rearm_ <= now) {
      rearm_lost_targets(now);
      continue;
    }
    pollfd fds[2] = {{waker_.get(), POLLIN, 0}, {notifier_.get(), POLLIN, 0}};
    int timeout = poll_timeout(now);
    lock.unlock();
    // Polling without the lock lets add and remove proceed; they wake the thread through the
    // eventfd.
    int ready = ::poll(fds, 2, timeout);
    lock.lock();
    // EINTR just loops; any other poll error ends the thread and no further events are sent.
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[0].revents & POLLIN) {
      // The eventfd is nonblocking; one read returns and clears the accumulated count.
      std::uint64_t count;
      [[maybe_unused]] auto drained = ::read(waker_.get(), &count, sizeof count);
    }
    // An error on the inotify descriptor ends the thread as well.
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    if (fds[1].revents & POLLIN) read_notifications(Clock::now());
  }
}

// Reads until the nonblocking descriptor is empty. Every matching event sets due to now plus
// burst_quiet, so a busy file keeps moving its check back: writes at 0, 100 and 250 ms lead to one
// check at about 450 ms.
void FileMonitor::read_notifications(Clock::time_point now) {
  const auto burst_end = now + burst_quiet;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    ssize_t got = ::read(notifier_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Each record is the fixed header followed by `len` bytes of padded name.
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        // Lost notifications may have hidden a change to any file: look again.
        for (auto& [id, watched] : watched_) watched.due = burst_end;
        continue;
      }
      auto directory = directories_.find(event->wd);
      // Events can still arrive for a watch already detached; they are dropped.
      if (directory == directories_.end()) continue;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // The directory itself went away or moved: its path no longer
        // reaches the files it named, and this watch descriptor is spent.
        for (Id id : directory->second) {
          Watched& watched = watched_.at(id);
          for (auto& target : watched.targets) {
            if (target.descriptor == event->wd) target.descriptor = -1;
          }
          watched.due = burst_end;
        }
        // IN_IGNORED means the kernel already dropped the watch; the other kinds still need an
        // explicit removal.
        if (!(event->mask & IN_IGNORED)) ::inotify_rm_watch(notifier_.get(), event->wd);
        directories_.erase(directory);
        if (!next_rearm_) next_rearm_ = now + rearm_interval;
        continue;
      }
      // A nameless event concerns the directory itself, not an entry in it.
      if (event->len == 0) continue;
      for (Id id : directory->second) {
        Watched& watched = watched_.at(id);
        for (const auto& target : watched.targets) {
          // Only an event naming the watched entry, compared byte for byte, opens or extends its
          // burst.
          if (target.descriptor == event->wd && target.name == event->name) watched.due = burst_end;
        }
      }
    }
  }
}

// One pass over every file; any target still missing schedules another pass rearm_interval later,
// otherwise rearming stops.
void FileMonitor::rearm_lost_targets(Clock::time_point now) {
  bool still_lost = false;
  for (auto& [id, watched] : watched_) {
    bool rearmed = false;
    for (auto& target : watched.targets) {
      if (target.descriptor >= 0) continue;
      if (is_directory(target.directory)) attach(id, target);
      if (target.descriptor >= 0) {
        rearmed = true;
      } else {
        still_lost = true;
      }
    }
    // Whatever happened while the directory was away went unheard.
    if (rearmed) watched.due = now;
  }
  next_rearm_.reset();
  if (still_lost) next_rearm_ = now + rearm_interval;
}

// The earliest passed due time wins; ties go to the smallest id, as the map is ordered and the
// comparison strict.
std::optional<FileMonitor::Id> FileMonitor::next_due(Clock::time_point now) const {
  std::optional<Id> earliest;
  Clock::time_point earliest_due{};
  for (const auto& [id, watched] : watched_) {
    if (!watched.baseline_taken || !watched.due || *watched.due > now) continue;
    if (!earliest || *watched.due < earliest_due) {
      earliest = id;
      earliest_due = *watched.due;
    }
  }
  return earliest;
}

// Rounding up avoids waking before the deadline: 150.2 ms left gives 151 ms, not a 150 ms wait
// followed by a wasted zero-timeout pass.
int FileMonitor::poll_timeout(Clock::time_point now) const {
  std::optional<Clock::time_point> wake_at = next_rearm_;
  for (const auto& [id, watched] : watched_) {
    if (watched.baseline_taken && watched.due && (!wake_at || *watched.due < *wake_at)) wake_at = watched.due;
  }
  if (!wake_at) return -1;  // nothing due: sleep until a notification or a command
  if (*wake_at <= now) return 0;
  return int(std::chrono::ceil<std::chrono::milliseconds>(*wake_at - now).count());
}

void FileMonitor::check(std::unique_lock<std::mutex>& lock, Id id) {
  Watched& due = watched_.at(id);
  // due is cleared before unlocking, so a notification during the hash sets a fresh deadline and
  // causes another check.
  due.due.reset();
  // Copied because the entry may be erased while the file is read unlocked.
  const std::string path = due.absolute_path;
  lock.unlock();
  auto hash = file_content_hash(path);
  struct stat details{};
  // Gone only when hashing failed and stat also fails; an existing but unreadable file is not
  // gone.
  bool gone = hash.index() != 0 && ::stat(path.c_str(), &details) != 0;
  lock.lock();

  // Unwatched (or unwatched and watched anew) while it was being read.
  auto found = watched_.find(id);
  if (found == watched_.end()) return;
  Watched& watched = found->second;
  EventSink* events = watched.events;
  std::string name;
  json payload;
  if (auto* digest = std::get_if<std::string>(&hash)) {
    // An unchanged hash, as after a touch or an attribute change, emits nothing.
    if (watched.last_hash == *digest) return;
    watched.last_hash = *digest;
    watched.known_to_exist = true;
    name = "file-changed";
    payload = json{{"path", watched.given_path}, {"hash", *digest}};
  } else if (watched.known_to_exist && gone) {
    watched.last_hash.reset();
    watched.known_to_exist = false;
    name = "file-removed";
    payload = json{{"path", watched.given_path}};
  } else {
    // There but unreadable (locked, not a regular file): nothing to say.
    return;
  }
  // Emitted without the lock, so a sink that calls back into add or remove cannot deadlock.
  lock.unlock();
  try {
    events->emit(name, payload);
  } catch (...) {
    // A failed delivery must not end the watching; the next change is sent anew.
  }
  lock.lock();
}

// Before the first start there is no eventfd and no thread to wake.
void FileMonitor::wake() const {
  if (!waker_.is_open()) return;
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(waker_.get(), &one, sizeof one);
}

}  // namespace qv
