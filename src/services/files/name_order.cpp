#include "services/files/name_order.h"

#include <locale.h>
#include <wctype.h>

#include <vector>

#include "platform/text.h"

namespace qv {

namespace {

constexpr char32_t capital_sigma = 0x03A3;
constexpr char32_t capital_i_with_dot = 0x0130;

// Expects well-formed UTF-8.
std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    chars.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return chars;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The C library's Unicode tables, through a locale of our own so the
// order never depends on the user's language settings (a Turkish locale
// would otherwise lower-case "I" to "ı").
locale_t unicode_ctype() {
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char32_t simple_lowercase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  locale_t locale = unicode_ctype();
  if (locale == static_cast<locale_t>(nullptr)) return c;
  return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale));
}

bool is_cased(char32_t c) {
  locale_t locale = unicode_ctype();
  if (locale == static_cast<locale_t>(nullptr)) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return ::iswupper_l(static_cast<wint_t>(c), locale) || ::iswlower_l(static_cast<wint_t>(c), locale);
}

// The common case-ignorable characters: apostrophes, full stops, colons,
// middle dots and combining marks. Enough for the final-sigma rule in
// file names.
bool is_case_ignorable(char32_t c) {
  switch (c) {
    case U'\'': case U'.': case U':': case U'^': case U'`': case 0x00AD: case 0x00B7:
    case 0x2018: case 0x2019: case 0x2024: case 0x2027:
      return true;
    default:
      return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x20D0 && c <= 0x20FF);
  }
}

// Σ is final when a cased letter precedes it and none follows it, case-
// ignorable characters skipped on both sides.
bool is_word_final_sigma(const std::vector<char32_t>& chars, std::size_t at) {
  auto cased_before = [&] {
    for (std::size_t i = at; i-- > 0;)
      if (!is_case_ignorable(chars[i])) return is_cased(chars[i]);
    return false;
  };
  auto cased_after = [&] {
    for (std::size_t i = at + 1; i < chars.size(); ++i)
      if (!is_case_ignorable(chars[i])) return is_cased(chars[i]);
    return false;
  };
  return cased_before() && !cased_after();
}

int compare_bytes(std::string_view a, std::string_view b) {
  // string_view compares through char_traits<char>, which orders bytes as
  // unsigned values, so UTF-8 byte order equals code point order.
  return a.compare(b);
}

}  // namespace

std::string unicode_lowercase(std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(text);
  std::vector<char32_t> chars = decode_utf8(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    if (c == capital_i_with_dot) {
      out += "i\xCC\x87";
    } else if (c == capital_sigma) {
      append_utf8(out, is_word_final_sigma(chars, i) ? 0x03C2 : 0x03C3);
    } else {
      append_utf8(out, simple_lowercase(c));
    }
  }
  return out;
}

bool name_order_less(std::string_view a_lower, std::string_view a, std::string_view b_lower,
                     std::string_view b) {
  if (int by_lower = compare_bytes(a_lower, b_lower); by_lower != 0) return by_lower < 0;
  return compare_bytes(a, b) < 0;
}

}  // namespace qv
