#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

/// The SVG document inside a renderer's standard output: the whole trimmed
/// text when it is one `<svg ...>...</svg>`, otherwise the span from the
/// first "<svg" through the end of the last "</svg>" (renderers print
/// warnings around it). Nothing when there is no such span.
std::optional<std::string> extract_svg(std::string_view output);

/// The last `count` Unicode scalar values of UTF-8 `text`, or all of it when
/// it is not longer. Failure messages quote only the tail of long output.
std::string tail_chars(std::string_view text, std::size_t count);

}  // namespace qv
