/*
 * Validates and repairs UTF-8 with one shared decoder. sequence_length measures a single sequence,
 * is_valid_utf8 walks the bytes with an ASCII fast path, and lossy_utf8 copies good sequences and
 * replaces bad bytes.
 */
#include "platform/text.h"

#include <cstdint>
#include <cstring>

namespace qv {

namespace {

// Length of the well-formed sequence starting at `i`, or 0 when ill-formed.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t need;
  unsigned char low = 0x80, high = 0xBF;
  // The second-byte bounds reject overlongs (E0, F0), surrogates (ED) and code points past
  // U+10FFFF (F4); C0, C1 and F5 to FF never lead. E2 82 AC: need 2, both bytes in 80 to BF,
  // length 3.
  if (lead >= 0xC2 && lead <= 0xDF) need = 1;
  else if (lead == 0xE0) need = 2, low = 0xA0;
  else if (lead >= 0xE1 && lead <= 0xEC) need = 2;
  else if (lead == 0xED) need = 2, high = 0x9F;
  else if (lead >= 0xEE && lead <= 0xEF) need = 2;
  else if (lead == 0xF0) need = 3, low = 0x90;
  else if (lead >= 0xF1 && lead <= 0xF3) need = 3;
  else if (lead == 0xF4) need = 3, high = 0x8F;
  else return 0;
  // A sequence cut off by the end of the input is ill-formed: all need bytes must follow i.
  if (i + need >= s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k <= need; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Most Markdown is ASCII: skip it eight bytes at a time.
    while (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    std::size_t length = sequence_length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t length = sequence_length(bytes, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped per failure, so a truncated E2 82 yields two U+FFFD.
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace qv
