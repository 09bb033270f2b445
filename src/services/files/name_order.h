#pragma once
#include <string>
#include <string_view>

namespace qv {

/// Unicode lower-casing of UTF-8 text, independent of the user's locale:
/// each character's lower-case mapping, with the two context rules of full
/// lower-casing (U+0130 becomes "i̇"; a word-final capital sigma becomes ς).
/// Ill-formed bytes are kept as they are.
std::string unicode_lowercase(std::string_view text);

/// The file tree's name order: by lower-cased name compared byte by byte
/// (a prefix first), then by the unchanged name compared the same way, so
/// that "A.md" comes before "a.md".
bool name_order_less(std::string_view a_lower, std::string_view a, std::string_view b_lower,
                     std::string_view b);

}  // namespace qv
