#pragma once
#include <string>
#include <string_view>

namespace qv {

/// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view bytes);

/// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
/// Paths on Linux are bytes; everything answered over the bridge is text.
std::string lossy_utf8(std::string_view bytes);

}  // namespace qv
