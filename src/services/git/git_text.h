#pragma once
#include <string>
#include <string_view>

namespace qv {

/// The text without white space at either end. White space is Unicode's
/// White_Space set, so a message typed with ideographic spaces (U+3000)
/// counts as blank too. The text is UTF-8.
std::string_view trim_whitespace(std::string_view text);

/// git's output bytes as UTF-8 text (invalid sequences replaced), trimmed.
std::string trimmed_text(std::string_view bytes);

/// ASCII letters lower-cased; every other byte unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace qv
