#pragma once
#include <string_view>

namespace qv {

/// `text` without leading and trailing Unicode White_Space (ASCII blanks,
/// line breaks, no-break and ideographic spaces, ...). Invalid UTF-8 at the
/// edges is kept, never cut into.
std::string_view trim_unicode(std::string_view text);

}  // namespace qv
