#pragma once
#include <string>
#include <string_view>

namespace qv {

/// The operating system's description of an errno value.
std::string os_error_text(int error_number);

/// A path as it appears in messages and records: UTF-8 text, with every
/// byte sequence that is not UTF-8 replaced by U+FFFD.
std::string path_text(std::string_view path);

/// True when the path holds a NUL byte. The system calls would silently
/// cut such a path short and act on a different file, so callers refuse it.
bool contains_nul(std::string_view path);

/// The description used in place of an errno text for a path with a NUL byte.
inline constexpr const char* nul_in_path_text = "路径中含有 NUL 字符";

/// `directory` joined with `name` by one slash; an empty directory gives the
/// name alone and a directory ending in a slash gets no second one.
std::string join_path(std::string_view directory, std::string_view name);

}  // namespace qv
