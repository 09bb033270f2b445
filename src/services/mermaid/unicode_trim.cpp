#include "services/mermaid/unicode_trim.h"

#include <cstdint>

namespace qv {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the scalar value starting at `at`; answers its length, or 0 when
// the bytes there are not a well-formed sequence.
std::size_t decode_at(std::string_view text, std::size_t at, char32_t& value) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  return length;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  for (;;) {
    char32_t c = 0;
    std::size_t length = text.empty() ? 0 : decode_at(text, 0, c);
    if (length == 0 || !is_white_space(c)) break;
    text.remove_prefix(length);
  }
  for (;;) {
    // White space is at most three bytes long; try each possible start.
    bool trimmed = false;
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
      char32_t c = 0;
      if (decode_at(text, text.size() - length, c) == length && is_white_space(c)) {
        text.remove_suffix(length);
        trimmed = true;
        break;
      }
    }
    if (!trimmed) break;
  }
  return text;
}

}  // namespace qv
