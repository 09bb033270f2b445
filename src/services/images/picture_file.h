#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/regular_file.h"

namespace qv {

/// Pictures above this many bytes are neither copied into the asset folder
/// nor served to the page: the same bound as documents read as text.
inline constexpr std::uint64_t max_picture_bytes = 67'108'864;

/// Opens a picture file for copying or serving: a regular file (links
/// followed) of at most `max_picture_bytes`, refused before any byte is read
/// otherwise.
std::variant<RegularFile, OpenRefusal> open_picture_file(const std::string& path);

/// "图片过大（{size} 字节，超过上限 67108864 字节），{refusal}", where
/// `refusal` says what was not done, for example "无法保存".
std::string picture_too_large_message(std::uint64_t size, std::string_view refusal);

}  // namespace qv
