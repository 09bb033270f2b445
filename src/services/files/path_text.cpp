/*
 * Turns errno values and raw path bytes into message text, detects NUL bytes, and joins a
 * directory and a name.
 */
#include "services/files/path_text.h"

#include <system_error>

#include "platform/text.h"

namespace qv {

std::string os_error_text(int error_number) {
  // system_category() is thread-safe where strerror() is not.
  return std::system_category().message(error_number);
}

std::string path_text(std::string_view path) {
  return lossy_utf8(path);
}

bool contains_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

std::string join_path(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  std::string joined(directory);
  // back() is only reached after the empty check above; "docs" and "a.md" give "docs/a.md", and
  // "docs/" gives the same.
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace qv
