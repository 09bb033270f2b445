#include "services/watcher/watch_table.h"

#include <exception>

#include "services/watcher/file_watch.h"
#include "services/watcher/watch_key.h"

namespace qv {
namespace {

constexpr const char* poisoned_message = "文件监听状态不可用（内部锁已中毒）";

/// Marks the table poisoned when the scope is left by an exception.
class PoisonOnThrow {
 public:
  explicit PoisonOnThrow(bool& poisoned) : poisoned_(poisoned), exceptions_(std::uncaught_exceptions()) {}
  ~PoisonOnThrow() {
    if (std::uncaught_exceptions() > exceptions_) poisoned_ = true;
  }

 private:
  bool& poisoned_;
  int exceptions_;
};

}  // namespace

WatchTable::WatchTable() = default;

WatchTable::~WatchTable() {
  std::lock_guard lock(mutex_);
  // Signal every worker first so that they wind down together.
  for (auto& [key, watch] : watches_) watch->request_stop();
  watches_.clear();
  stopping_.clear();
}

std::optional<std::string> WatchTable::watch(const std::string& path, EventSink& events) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return poisoned_message;
  PoisonOnThrow guard(poisoned_);
  reap_stopped_workers();
  std::string key = watch_key(path);
  std::string absolute = absolute_watch_path(path);
  if (find(key, absolute) != watches_.end()) return std::nullopt;
  auto started = FileWatch::start(path, absolute, events);
  if (auto* failure = std::get_if<std::string>(&started)) return *failure;
  watches_.emplace(std::move(key), std::move(std::get<std::unique_ptr<FileWatch>>(started)));
  return std::nullopt;
}

std::optional<std::string> WatchTable::unwatch(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return poisoned_message;
  PoisonOnThrow guard(poisoned_);
  reap_stopped_workers();
  auto found = find(watch_key(path), absolute_watch_path(path));
  if (found == watches_.end()) return std::nullopt;
  found->second->request_stop();
  stopping_.push_back(std::move(found->second));
  watches_.erase(found);
  return std::nullopt;
}

std::size_t WatchTable::size() const {
  std::lock_guard lock(mutex_);
  return watches_.size();
}

WatchTable::Watches::iterator WatchTable::find(const std::string& key, const std::string& absolute) {
  auto found = watches_.find(key);
  if (found != watches_.end()) return found;
  // The canonical form of a path changes when its file appears or
  // disappears under a linked directory; the absolute form does not.
  for (auto it = watches_.begin(); it != watches_.end(); ++it) {
    if (it->second->absolute_path() == absolute) return it;
  }
  return watches_.end();
}

void WatchTable::reap_stopped_workers() {
  std::erase_if(stopping_, [](const std::unique_ptr<FileWatch>& watch) { return watch->finished(); });
}

}  // namespace qv
