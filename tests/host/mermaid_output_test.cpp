// Reading mmdc's output: the SVG among warnings, and quoting long output.
#include <gtest/gtest.h>

#include "services/mermaid/svg_output.h"
#include "services/mermaid/unicode_trim.h"

namespace qv {
namespace {

// The expected SVG runs from the first "<svg" to the last "</svg>", trimmed of Unicode blanks, so
// two documents in a row come back together and a close tag before any open tag yields nothing.
TEST(ExtractSvg, FindsTheDocumentAmongOtherLines) {
  struct Case {
    std::string output;
    std::optional<std::string> svg;
  } cases[] = {
      {"  <svg a='1'>x</svg>\n", "<svg a='1'>x</svg>"},
      {"Warning: fonts\n<svg>x</svg>\ndone.\n", "<svg>x</svg>"},
      {"<svg><g/></svg>\n<svg>second</svg> trailing", "<svg><g/></svg>\n<svg>second</svg>"},
      {"\u3000<svg>全角空白</svg>\u00a0", "<svg>全角空白</svg>"},
      {"no drawing at all", std::nullopt},
      {"<svg unfinished", std::nullopt},
      {"</svg> before <svg", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_svg(c.output), c.svg) << c.output;
}

// Counts are in UTF-8 characters: a three-byte CJK character and a four-byte emoji each count as
// one.
TEST(TailChars, CountsCharactersNotBytes) {
  EXPECT_EQ(tail_chars("abc", 5), "abc");
  EXPECT_EQ(tail_chars("abc", 2), "bc");
  EXPECT_EQ(tail_chars("语法错误", 2), "错误");
  EXPECT_EQ(tail_chars("a😀b", 2), "😀b");
  EXPECT_EQ(tail_chars("abc", 0), "");
}

TEST(TrimUnicode, RemovesUnicodeBlanksButKeepsBrokenBytes) {
  EXPECT_EQ(trim_unicode(" \t\n x \r\n"), "x");
  EXPECT_EQ(trim_unicode("\u3000\u00a0x y\u2003"), "x y");
  // A stray \xff and a lone \xa0 byte are not whole characters, so they stay; only properly
  // encoded blanks such as U+00A0 are trimmed.
  EXPECT_EQ(trim_unicode("\xff x \xa0"), "\xff x \xa0");
  EXPECT_EQ(trim_unicode("   "), "");
}

}  // namespace
}  // namespace qv
