#pragma once
#include <string>
#include <variant>

namespace qv {

/// SHA-256 of the whole file at `path`, lower-case hexadecimal, read in
/// pieces so that a large file never sits in memory at once. Answers the
/// errno of a failed open or read instead.
std::variant<std::string, int> file_content_hash(const std::string& path);

}  // namespace qv
