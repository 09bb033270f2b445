#pragma once
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "lib/dispatcher.h"
#include "lib/event_sink.h"

namespace qv {

/// Serves the command table over JSON lines: one request per input line,
/// one reply per output line, events as lines of their own. Every output
/// line is written whole under one lock, so replies from task threads and
/// events never interleave, vanish or repeat; task replies may come out of
/// order.
class JsonLinesServer : public EventSink {
 public:
  explicit JsonLinesServer(std::ostream& out) : out_(out) {}

  /// Reads requests from the descriptor until end of input, then waits for
  /// running tasks. Lines over the request size cap are answered with an
  /// error and skipped.
  void serve(int in_fd, Dispatcher& dispatcher, TaskPool& pool);
  /// Answers one request line (without its line feed).
  void handle_line(std::string_view line, Dispatcher& dispatcher);

  void emit(const std::string& name, const json& payload) override;
  /// Runs `write` while holding the output lock.
  void deliver(const std::function<void()>& write);

 private:
  void answer_without_id(const std::string& message);
  void write_line(const json& message);
  std::ostream& out_;
  std::recursive_mutex out_mutex_;
};

/// Serialises a message for the wire: compact, UTF-8, ill-formed text
/// replaced rather than refused.
std::string wire_text(const json& message);

}  // namespace qv
