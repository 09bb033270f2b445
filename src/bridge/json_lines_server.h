#pragma once
#include <iosfwd>
#include <mutex>
#include <string>

#include "lib/dispatcher.h"
#include "lib/event_sink.h"

namespace qv {

/// Serves the command table over JSON lines: one request per input line,
/// one reply per output line, events as lines of their own. Output lines
/// never interleave; task replies may come out of order.
class JsonLinesServer : public EventSink {
 public:
  explicit JsonLinesServer(std::ostream& out) : out_(out) {}

  /// Reads requests until end of input, then waits for running tasks.
  void serve(std::istream& in, Dispatcher& dispatcher, TaskPool& pool);

  void emit(const std::string& name, const json& payload) override;
  /// Runs `write` while holding the output lock.
  void deliver(const std::function<void()>& write);

 private:
  void handle_line(const std::string& line, Dispatcher& dispatcher);
  void write_line(const json& message);
  std::ostream& out_;
  std::recursive_mutex out_mutex_;
};

/// Serialises a message for the wire: compact, UTF-8, ill-formed text
/// replaced rather than refused.
std::string wire_text(const json& message);

}  // namespace qv
