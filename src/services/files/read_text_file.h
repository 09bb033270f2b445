#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "lib/result.h"

namespace qv {

/// Files above this many bytes are refused before any byte is read.
inline constexpr std::uint64_t max_text_file_bytes = 67'108'864;

/// The whole file as text, unchanged: a byte-order mark stays at the start
/// and line endings are kept. Refuses directories, anything else that is not
/// a regular file (pipes, devices, sockets, /proc and /sys files), files
/// above `max_text_file_bytes` and bytes that are not UTF-8, each with its
/// message; a pipe is refused without waiting for a writer.
Result<std::string> read_text_file(const std::string& path);

}  // namespace qv
