/*
 * Pulls the SVG drawing out of a renderer's standard output, and shortens long UTF-8 text for
 * failure messages; both work on views and copy only the span they answer.
 */
#include "services/mermaid/svg_output.h"

#include <cstdint>

#include "services/mermaid/unicode_trim.h"

namespace qv {

std::optional<std::string> extract_svg(std::string_view output) {
  std::string_view trimmed = trim_unicode(output);
  static constexpr std::string_view open = "<svg", close = "</svg>";
  if (trimmed.starts_with(open) && trimmed.ends_with(close)) return std::string(trimmed);
  std::size_t first_open = trimmed.find(open);
  std::size_t last_close = trimmed.rfind(close);
  if (first_open == std::string_view::npos || last_close == std::string_view::npos || last_close < first_open)
    return std::nullopt;
  // For "warn <svg a>..</svg> done" the answer runs from the first "<svg" to the end of the last
  // "</svg>", so the warnings around it are dropped.
  return std::string(trimmed.substr(first_open, last_close + close.size() - first_open));
}

std::string tail_chars(std::string_view text, std::size_t count) {
  // Counting from the end: every byte that is not a continuation byte starts
  // one scalar value.
  std::size_t start = text.size();
  std::size_t seen = 0;
  while (start > 0 && seen < count) {
    --start;
    if ((static_cast<std::uint8_t>(text[start]) & 0xC0) != 0x80) ++seen;
  }
  return std::string(text.substr(start));
}

}  // namespace qv
