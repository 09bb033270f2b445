#pragma once

namespace qv {

/// True for a code point that is Alphabetic or Numeric (Nd, Nl, No) in
/// Unicode: letters of every script, combining vowel signs, digits,
/// Roman numerals, circled numbers.
bool is_unicode_alphanumeric(char32_t code_point);

}  // namespace qv
