#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The file named at start-up, as the page receives it.
struct StartupFile {
  /// Absolute and lexically normal, whatever form the argument had.
  std::string path;
  /// Nothing is at the path yet, though its folder exists: the document is
  /// bound to the path and the first save creates the file.
  bool is_new = false;
  /// Why the path can be neither opened nor created; the page shows it and
  /// opens nothing.
  std::optional<std::string> problem;

  bool operator==(const StartupFile&) const = default;
};

/// The file named on the command line, handed out once.
class StartupFileSlot {
 public:
  explicit StartupFileSlot(std::optional<StartupFile> file = std::nullopt) : file_(std::move(file)) {}
  /// The file on the first call, nothing on every later one.
  std::optional<StartupFile> take();

 private:
  std::mutex mutex_;
  std::optional<StartupFile> file_;
};

/// Where a relative path is resolved and what "~" stands for.
struct PathBase {
  std::string working_dir;
  std::optional<std::string> home;
};

/// `path` made absolute: a leading "~" or "~/" becomes the home folder, a
/// relative path is taken from the working directory, and "." and ".." are
/// resolved by the text alone (links are not followed: the user's name for
/// the file is the one shown and watched). Without a home, "~" stays a name.
std::string absolute_path(std::string_view path, const PathBase& base);

/// The start-up file: skipping the program path, the first argument that
/// does not begin with "-", made absolute. An existing file is opened; a
/// missing one in an existing folder is new; anything else carries the
/// reason it cannot be opened.
std::optional<StartupFile> startup_file_from_arguments(const std::vector<std::string>& argv, const PathBase& base);

}  // namespace qv
