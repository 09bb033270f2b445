#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/json.h"

namespace qv::test {

using namespace std::chrono_literals;

/// Drives a real quirevale-bridge process over its JSON lines, as any
/// script would. Replies are matched by id; events are queued in order.
class BridgeClient {
 public:
  struct Options {
    std::vector<std::pair<std::string, std::string>> environment;  // added to or replacing inherited ones
    std::vector<std::string> unset_environment;
    std::optional<std::string> working_directory;
    std::vector<std::string> arguments;
  };

  explicit BridgeClient(Options options = {});
  ~BridgeClient();
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;

  /// Sends one request and waits for its reply object ({"id","ok",...}).
  json call(const std::string& cmd, const json& args = json::object(), std::chrono::milliseconds timeout = 20s);
  /// Sends without waiting; answers the request id.
  long send(const std::string& cmd, const json& args = json::object());
  json wait_reply(long id, std::chrono::milliseconds timeout = 20s);
  /// Writes one raw line (for malformed-request tests); its reply has id null.
  void send_raw(const std::string& line);
  json wait_reply_without_id(std::chrono::milliseconds timeout = 20s);

  /// The next event line, or nothing within the timeout.
  std::optional<json> next_event(std::chrono::milliseconds timeout);
  /// Every event that arrives within the duration.
  std::vector<json> events_during(std::chrono::milliseconds duration);

  /// Closes standard input and waits for the process; answers its exit code.
  int finish();
  /// Everything the process wrote on standard error so far.
  std::string error_output();

 private:
  void read_output();
  void read_errors();
  int pid_ = -1;
  int stdin_fd_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  long next_id_ = 1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<long, json> replies_;
  std::deque<json> anonymous_replies_;
  std::deque<json> events_;
  std::string errors_;
  bool closed_ = false;
  std::optional<int> exit_code_;
  std::thread reader_;
  std::thread error_reader_;
};

}  // namespace qv::test
