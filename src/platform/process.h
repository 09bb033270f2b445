#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

/// One child process run to completion with three pipes: the input is
/// written and closed, then standard output and standard error are read
/// concurrently. Never goes through a shell.
struct ProcessRequest {
  std::string program;                 // a path, or a bare name searched in PATH
  std::vector<std::string> arguments;  // not including the program itself
  std::optional<std::string> working_directory;
  std::string input;  // written to standard input, which is then closed
  /// Counted from the moment the input has been written and closed. On
  /// expiry the child is killed and reaped before `run_process` returns.
  std::optional<std::chrono::milliseconds> timeout;
  /// Extra or replaced environment variables; the rest is inherited.
  std::vector<std::pair<std::string, std::string>> environment;
};

struct ProcessOutcome {
  enum class State { exited, signalled, timed_out, not_started };
  State state = State::not_started;
  int exit_code = -1;      // when exited
  std::string output;      // standard output bytes
  std::string error_output;  // standard error bytes
  int start_errno = 0;     // when not_started (ENOENT: program not found)
  std::string start_error; // strerror text when not_started
};

ProcessOutcome run_process(const ProcessRequest& request);

/// Looks a bare program name up in PATH the way exec would; answers the
/// full path of the first executable regular file, or nothing.
std::optional<std::string> find_in_path(const std::string& name, const std::optional<std::string>& path_variable);

}  // namespace qv
