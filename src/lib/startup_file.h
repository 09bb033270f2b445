#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qv {

/// The file named on the command line, handed out once.
class StartupFileSlot {
 public:
  explicit StartupFileSlot(std::optional<std::string> path = std::nullopt) : path_(std::move(path)) {}
  /// The path on the first call, nothing on every later one.
  std::optional<std::string> take();

 private:
  std::mutex mutex_;
  std::optional<std::string> path_;
};

/// The start-up file from the process arguments: skipping the program path,
/// the first argument that does not begin with "-" and names an existing
/// regular file (links followed).
std::optional<std::string> startup_file_from_arguments(const std::vector<std::string>& argv);

}  // namespace qv
