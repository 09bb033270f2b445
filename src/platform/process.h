#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv {

/// What a run collects from both outputs together unless its request says
/// otherwise: a child that prints without end must not fill the host's memory.
inline constexpr std::size_t default_output_limit = std::size_t{64} << 20;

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
  /// Most bytes of standard output and standard error, counted together.
  /// A child that prints more is killed and reaped like one that ran out
  /// of time, and what it printed is dropped.
  std::size_t output_limit = default_output_limit;
  /// Extra or replaced environment variables; the rest is inherited.
  std::vector<std::pair<std::string, std::string>> environment;
};

struct ProcessOutcome {
  enum class State { exited, signalled, timed_out, output_too_large, not_started };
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
