/*
 * Helpers for looking a program up in a PATH-like value. The value is split once into directories,
 * then each directory is joined with the name in POSIX or Windows form and the candidate is
 * tested.
 */
#include "platform/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qv {

std::vector<std::string> split_search_path(const std::string& value, char separator, bool strip_quotes) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = value.find(separator, start);
    std::string entry = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Every double quote in the entry is removed, not only an outer pair.
    if (strip_quotes) std::erase(entry, '"');
    // For "a::b:" this keeps a and b; the empty middle and trailing entries are skipped.
    if (!entry.empty()) directories.push_back(std::move(entry));
    if (end == std::string::npos) return directories;
    start = end + 1;
  }
}

std::string join_posix_path(const std::string& directory, const std::string& name) {
  return directory + (directory.ends_with('/') ? "" : "/") + name;
}

std::string join_windows_path(const std::string& directory, const std::string& name) {
  bool has_separator = directory.ends_with('\\') || directory.ends_with('/');
  return directory + (has_separator ? "" : "\\") + name;
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  // S_ISREG is needed because access with X_OK also succeeds for a searchable directory.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> process_path_variable() {
  const char* value = std::getenv("PATH");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace qv
