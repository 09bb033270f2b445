/*
 * Builds the paths used to read and identify watched files: an absolute form of a given path, a
 * canonical key that merges links and relative spellings, and a case- and separator-folded key for
 * Windows path text.
 */
#include "services/watcher/watch_key.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/text.h"

namespace qv {

// The path is joined to the working directory without normalising, so "./a" stays in; if the
// working directory cannot be read the path is answered unchanged.
std::string absolute_watch_path(std::string_view path) {
  std::filesystem::path given{std::string(path)};
  if (given.is_absolute()) return std::string(path);
  std::error_code error;
  auto current = std::filesystem::current_path(error);
  if (error) return std::string(path);
  return (current / given).string();
}

// realpath resolves links and dot segments only for an existing path; a missing file is keyed by
// its unresolved absolute text.
std::string watch_key(std::string_view path) {
  std::string absolute = absolute_watch_path(path);
  std::unique_ptr<char, decltype(&std::free)> canonical(
      absolute.find('\0') == std::string::npos ? ::realpath(absolute.c_str(), nullptr) : nullptr, &std::free);
  return lossy_utf8(canonical ? std::string_view(canonical.get()) : std::string_view(absolute));
}

// Only ASCII letters are folded: "\\?\C:\Docs\A.md" becomes "c:/docs/a.md".
std::string windows_watch_key_text(std::string_view absolute_path_text) {
  std::string key(absolute_path_text);
  for (char& c : key) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  if (key.starts_with("//?/")) key.erase(0, 4);
  return key;
}

}  // namespace qv
