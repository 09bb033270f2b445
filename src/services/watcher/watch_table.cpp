/*
 * Keeps the active watches in a map from watch key to the monitor's id and absolute path, and
 * takes one mutex for the whole of each operation. Both watch and unwatch look up an entry by key
 * first and then by absolute path, so a file whose canonical form has since changed is still
 * found. watch registers with the monitor only when neither lookup matches. unwatch removes from
 * the monitor before erasing the entry. An exception that leaves either operation poisons the
 * table, and from then on both return a fixed failure.
 */
#include "services/watcher/watch_table.h"

#include <exception>

#include "services/watcher/watch_key.h"

namespace qv {
namespace {

constexpr const char* poisoned_message = "文件监听状态不可用（内部锁已中毒）";

/// Marks the table poisoned when the scope is left by an exception.
class PoisonOnThrow {
 public:
  // Records how many exceptions were already in flight, so the destructor reacts only to one
  // thrown inside this scope, not to unwinding that began outside it.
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

WatchTable::~WatchTable() = default;

Outcome WatchTable::watch(const std::string& path, EventSink& events) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return Failure{poisoned_message};
  PoisonOnThrow guard(poisoned_);
  std::string key = watch_key(path);
  std::string absolute = absolute_watch_path(path);
  if (find(key, absolute) != watches_.end()) return Done{};
  auto added = monitor_.add(path, absolute, events);
  if (auto* failure = failure_of(added)) return *failure;
  watches_.emplace(std::move(key), Entry{std::get<FileMonitor::Id>(added), std::move(absolute)});
  return Done{};
}

Outcome WatchTable::unwatch(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return Failure{poisoned_message};
  PoisonOnThrow guard(poisoned_);
  auto found = find(watch_key(path), absolute_watch_path(path));
  if (found == watches_.end()) return Done{};
  monitor_.remove(found->second.id);
  watches_.erase(found);
  return Done{};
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
    if (it->second.absolute_path == absolute) return it;
  }
  return watches_.end();
}

}  // namespace qv
