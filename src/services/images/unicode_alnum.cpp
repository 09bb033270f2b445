#include "services/images/unicode_alnum.h"

#include <algorithm>
#include <iterator>

namespace qv {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// A table instead of a Unicode library: the only question the host asks
// about characters is this one, in picture names.
constexpr CodePointRange alphanumeric_ranges[] = {
#include "services/images/unicode_alnum_table.inc"
};

}  // namespace

bool is_unicode_alphanumeric(char32_t code_point) {
  auto after = std::upper_bound(std::begin(alphanumeric_ranges), std::end(alphanumeric_ranges), code_point,
                                [](char32_t c, const CodePointRange& range) { return c < range.first; });
  return after != std::begin(alphanumeric_ranges) && code_point <= std::prev(after)->last;
}

}  // namespace qv
