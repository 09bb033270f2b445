/*
 * Tracks the close requests waiting for the page in pending_, keyed by an increasing id and
 * flagged once acknowledged. An answer, a passed deadline or page_gone settles a request by
 * removing it.
 */
#include "gtk/close_arbiter.h"

namespace qv::shell {

CloseArbiter::Decision CloseArbiter::request() {
  if (!watching_) return {true, std::nullopt};
  std::uint64_t id = next_id_++;
  // Ids start at 1 and only grow, so an answer to an old id never matches a newer request.
  pending_.emplace(id, false);
  return {false, id};
}

void CloseArbiter::acknowledge(std::uint64_t id) {
  if (auto it = pending_.find(id); it != pending_.end()) it->second = true;
}

bool CloseArbiter::answer(std::uint64_t id, bool allow) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return false;
  pending_.erase(it);
  return allow;
}

bool CloseArbiter::deadline_passed(std::uint64_t id) {
  auto it = pending_.find(id);
  // An acknowledged request is left alone, because the deadline only covers the acknowledgement.
  if (it == pending_.end() || it->second) return false;
  pending_.erase(it);
  return true;
}

bool CloseArbiter::page_gone() {
  watching_ = false;
  // Example: one request waiting when the web process ends returns true. With none waiting, it
  // returns false and only stops watching.
  bool was_waiting = !pending_.empty();
  pending_.clear();
  return was_waiting;
}

}  // namespace qv::shell
