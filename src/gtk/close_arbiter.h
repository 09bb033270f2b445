#pragma once
#include <cstdint>
#include <map>
#include <optional>

namespace qv::shell {

/// Decides whether the window may close. A close request is handed to the
/// page once the page has asked to watch close requests; the window then
/// closes only when the page agrees. A page that is not there to answer can
/// never trap the user:
/// - before the page watches (start-up not finished), the window closes at once;
/// - a request the page does not acknowledge in time (script hung or dead)
///   closes the window;
/// - a page that goes away (web process ended, page reloaded) while a
///   request waits closes the window.
/// Only the acknowledgement has a deadline: after it, the page may take as
/// long as the user needs to answer its own close dialog.
class CloseArbiter {
 public:
  struct Decision {
    bool close_now = false;
    /// The request to hand to the page when the window does not close now.
    std::optional<std::uint64_t> ask;
  };

  /// The page starts answering close requests.
  void watch() { watching_ = true; }

  /// The page stops answering close requests; true when a request was
  /// waiting for it (nobody will answer it now), so the window should close.
  bool unwatch() { return page_gone(); }

  /// The user asked to close the window.
  Decision request();

  /// The page got request `id` and is answering it.
  void acknowledge(std::uint64_t id);

  /// The page's answer to `id`; true when the window should close now.
  /// Answers to unknown or already settled requests change nothing.
  bool answer(std::uint64_t id, bool allow);

  /// The acknowledgement deadline of `id` passed; true when the window
  /// should close now (the page never took the request).
  bool deadline_passed(std::uint64_t id);

  /// The page went away; true when a request was waiting for it, so the
  /// window should close now. Later requests close at once until the new
  /// page watches again.
  bool page_gone();

  bool watching() const { return watching_; }
  std::size_t waiting() const { return pending_.size(); }

 private:
  bool watching_ = false;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, bool> pending_;  // id → acknowledged
};

}  // namespace qv::shell
