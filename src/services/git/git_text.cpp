/*
 * Trims Unicode white space from UTF-8 text, lower-cases ASCII letters, and turns git's raw output
 * bytes into trimmed text. trim_whitespace measures each character with sequence_length, decodes
 * it with decode_at and tests it with is_white_space, stopping at the first non-blank or malformed
 * character from either end.
 */
#include "services/git/git_text.h"

#include "platform/text.h"

#include <cstddef>

namespace qv {

namespace {

// The same code points as the unicode_blanks list in asset_naming.cpp, so both trims agree on what
// counts as blank.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length of the UTF-8 sequence that starts with this byte, 0 for a
// continuation or invalid lead byte.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The caller must have checked that `length` bytes exist from `at`; continuation bytes are only
// masked, not checked.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  switch (length) {
    case 1: return byte(0);
    case 2: return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
      return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
             (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
  }
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) {
  // From the front: step over whole white-space characters.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text[start]));
    // A malformed lead byte or a sequence cut off by the end stops trimming, so broken bytes are
    // kept rather than misread as blanks.
    if (length == 0 || start + length > text.size() || !is_white_space(decode_at(text, start, length))) break;
    start += length;
  }
  // From the back: find each character's lead byte, then test it.
  std::size_t end = text.size();
  while (end > start) {
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    // For a trailing U+3000 (bytes E3 80 80), the loop above steps lead back over the two
    // continuation bytes to E3, and lead + 3 == end lets it be trimmed; a stray continuation byte
    // fails that equality and stops the trim.
    const std::size_t length = sequence_length(static_cast<unsigned char>(text[lead]));
    if (length == 0 || lead + length != end || !is_white_space(decode_at(text, lead, length))) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// Converting first turns invalid bytes into replacement characters, so trim_whitespace only ever
// sees valid UTF-8.
std::string trimmed_text(std::string_view bytes) { return std::string(trim_whitespace(lossy_utf8(bytes))); }

}  // namespace qv
