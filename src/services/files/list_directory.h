#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

/// One entry of a listed directory, as the file tree shows it.
struct DirEntry {
  std::string name;  // text; bytes that are not UTF-8 become U+FFFD
  std::string path;  // the listed directory joined with the name, as text
  bool is_dir = false;  // links followed
  std::uint64_t size = 0;  // 0 for directories and unreadable entries
  std::optional<std::uint64_t> modified_ms;  // none when unknown or before 1970
  bool is_markdown = false;
};

/// The record's bridge form, fields in their fixed order.
json to_json(const DirEntry& entry);

/// One directory level, every entry included (hidden ones too), sorted:
/// directories first, then by `name_order_less`. An entry whose details
/// cannot be read is listed as a zero-sized file without a time.
Result<std::vector<DirEntry>> list_directory(const std::string& path);

/// True for names ending in ".md" or ".markdown" in any ASCII letter case,
/// where the full stop is neither the first nor the last character.
bool is_markdown_name(std::string_view name);

/// Whole milliseconds since 1970 (sub-millisecond part truncated); none for
/// a time before 1970.
std::optional<std::uint64_t> milliseconds_since_epoch(const struct timespec& time);

}  // namespace qv
