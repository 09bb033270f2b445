/*
 * Checks the naming helpers for pasted images: turning a file stem into a slug, the Unicode
 * letter-or-digit test it relies on, taking the stem from a path, checking the user's asset folder
 * name and building the final asset file name. Each TEST runs a table of inputs against expected
 * outputs, and a failing case prints its input.
 */
#include <gtest/gtest.h>

#include "platform/digest.h"
#include "services/images/asset_naming.h"
#include "services/images/unicode_alnum.h"

namespace qv {
namespace {

// Runs of anything that is not a letter or digit, including emoji and control characters, become
// one "-", ends are trimmed, and an empty result becomes "image".
TEST(SlugifyStem, KeepsLettersAndDigitsOfEveryScript) {
  struct Case {
    const char* stem;
    const char* slug;
  } cases[] = {
      {"My Photo (1)", "My-Photo-1"},
      {"截图 2024", "截图-2024"},
      {"2024-05 报告.final", "2024-05-报告-final"},
      {"!!! ... ???", "image"},
      {"", "image"},
      {"--a__b--", "a__b"},
      {"Ünïcödé—text", "Ünïcödé-text"},
      {"कविता", "कविता"},  // vowel signs are alphabetic, not punctuation
      {"Ⅻ ① ٣", "Ⅻ-①-٣"},      // Roman numeral, circled digit, Arabic-Indic digit
      {"emoji 😀 here", "emoji-here"},
      {"tab\tand\nnewline", "tab-and-newline"},
  };
  for (const auto& c : cases) EXPECT_EQ(slugify_stem(c.stem), c.slug) << c.stem;
}

// The limit counts characters, not bytes: each 图 is three UTF-8 bytes, so 48 of them keep 144
// bytes.
TEST(SlugifyStem, StopsAtFortyEightCharactersBeforeTrimming) {
  EXPECT_EQ(slugify_stem(std::string(60, 'a')), std::string(48, 'a'));
  std::string han;
  for (int i = 0; i < 50; ++i) han += "图";
  EXPECT_EQ(slugify_stem(han), std::string(han, 0, 48 * 3));
  // The 48th character is a "-", which is then trimmed away.
  EXPECT_EQ(slugify_stem(std::string(47, 'b') + " tail"), std::string(47, 'b'));
}

// The two invalid bytes are read as non-alphanumeric and so merge into a single separator.
TEST(SlugifyStem, IllFormedTextBecomesSeparators) { EXPECT_EQ(slugify_stem("a\xFF\xFE" "b"), "a-b"); }

// Checks the edges of the ASCII ranges next to digits and letters, 0, the highest code point, the
// first CJK ideograph and the ideographic space.
TEST(UnicodeAlphanumeric, TableBoundaries) {
  EXPECT_TRUE(is_unicode_alphanumeric(U'0'));
  EXPECT_TRUE(is_unicode_alphanumeric(U'z'));
  EXPECT_FALSE(is_unicode_alphanumeric(U'/'));
  EXPECT_FALSE(is_unicode_alphanumeric(U'{'));
  EXPECT_FALSE(is_unicode_alphanumeric(0));
  EXPECT_FALSE(is_unicode_alphanumeric(0x10FFFF));
  EXPECT_TRUE(is_unicode_alphanumeric(0x4E00));
  EXPECT_FALSE(is_unicode_alphanumeric(0x3000));  // ideographic space
}

// Only the final dot-suffix is removed, a name with a leading dot and no other dot keeps it, an
// empty file name becomes "image", and invalid UTF-8 becomes U+FFFD.
TEST(PictureStem, DropsOnlyTheLastExtension) {
  EXPECT_EQ(picture_stem("/x/2024-05 报告.final.png"), "2024-05 报告.final");
  EXPECT_EQ(picture_stem("/x/.hidden"), ".hidden");
  EXPECT_EQ(picture_stem("/x/noext"), "noext");
  EXPECT_EQ(picture_stem("/x/"), "image");
  EXPECT_EQ(picture_stem("/x/bad\xFF.png"), "bad\xEF\xBF\xBD");
}

// Backslashes become slashes, separators and Unicode whitespace are trimmed from both ends, and
// inner "//" or "." are left alone; ".." as a whole segment or any colon is refused, and the
// message quotes the name as given.
TEST(AssetDirName, NormalisesOrRefusesWithTheNameAsReceived) {
  struct Case {
    const char* given;
    const char* normalised;  // null: refused with `message`
    const char* message;
  } cases[] = {
      {R"(\img\shots\)", "img/shots", nullptr},
      {"  assets  ", "assets", nullptr},
      {"\u3000图片\u00A0\t", "图片", nullptr},
      {"./img", "./img", nullptr},
      {"a//b/./c", "a//b/./c", nullptr},
      {"   ", nullptr, "资源目录名不能为空"},
      {"///", nullptr, "资源目录名不能为空"},
      {R"( \/\ )", nullptr, "资源目录名不能为空"},
      {"../x", nullptr, "资源目录不允许包含父级引用（..）：../x"},
      {"a/../b", nullptr, "资源目录不允许包含父级引用（..）：a/../b"},
      {R"(a\..)", nullptr, R"(资源目录不允许包含父级引用（..）：a\..)"},
      {"C:/x", nullptr, "资源目录必须是相对于项目目录的相对路径：C:/x"},
      {"a:b", nullptr, "资源目录必须是相对于项目目录的相对路径：a:b"},
      {"...", "...", nullptr},
  };
  // Variant index 0 holds the normalised name and index 1 the failure.
  for (const auto& c : cases) {
    auto outcome = normalise_asset_dir_name(c.given);
    if (c.normalised) {
      ASSERT_EQ(outcome.index(), 0u) << c.given << " " << std::get<1>(outcome).message;
      EXPECT_EQ(std::get<0>(outcome), c.normalised);
    } else {
      ASSERT_EQ(outcome.index(), 1u) << c.given;
      EXPECT_EQ(std::get<1>(outcome).message, c.message);
    }
  }
}

// The name is the slug, a "-", the first eight hex digits of the content's SHA-256 and the given
// extension.
TEST(AssetFileName, SlugThenEightHexDigitsOfTheContentHash) {
  EXPECT_EQ(asset_file_name("My Photo (1)", sha256_hex("abc"), "png"), "My-Photo-1-" + sha256_hex("abc").substr(0, 8) + ".png");
}

}  // namespace
}  // namespace qv
