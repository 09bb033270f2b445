#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qv {

/// The directories of a search-path value such as PATH, in order. Empty
/// entries are dropped (they would otherwise mean the current folder, which
/// must not decide which program runs); with `strip_quotes`, the double
/// quotes Windows allows around an entry are removed first.
std::vector<std::string> split_search_path(const std::string& value, char separator, bool strip_quotes = false);

/// `directory` and `name` joined with one slash.
std::string join_posix_path(const std::string& directory, const std::string& name);

/// `directory` and `name` joined with one backslash, unless `directory`
/// already ends in a separator.
std::string join_windows_path(const std::string& directory, const std::string& name);

/// Whether `path` (links followed) is a regular file this process may run.
bool is_executable_file(const std::string& path);

/// The PATH of this process, or nothing when it is unset.
std::optional<std::string> process_path_variable();

}  // namespace qv
