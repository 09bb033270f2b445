/*
 * Tests the spelling rules used by the shell: which language codes are valid, how installed
 * dictionaries are listed from file names, which language the locale variables imply, how a
 * requested list is parsed and matched to what is installed, and which words may be looked up.
 * Every test works on plain values and touches no dictionaries or real environment.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtk/spelling_rules.h"

namespace qv::shell {
namespace {

using Codes = std::vector<std::string>;

// A code is 1 to 32 characters of ASCII letters, underscores and dashes, and must not start with
// an underscore. Spaces, dots, slashes, digits, a trailing newline and non-ASCII letters all fail.
TEST(SpellingRules, LanguageCodesAreLettersUnderscoresAndDashes) {
  struct Case {
    std::string code;
    bool valid;
  } cases[] = {
      {"en_US", true},
      {"de", true},
      {"sr-Latn", true},
      {"de_DE_frami", true},
      {std::string(32, 'a'), true},
      {std::string(33, 'a'), false},
      {"", false},
      {"_en", false},
      {"en US", false},
      {"en.UTF-8", false},
      {"../etc/passwd", false},
      {"en_US\n", false},
      {"é", false},
      {"en1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_language_code(c.code), c.valid) << c.code;
}

// Only names ending exactly in .dic, with a valid code before the suffix, count. The result is
// sorted and duplicates collapse, so en_US.dic listed twice appears once.
TEST(SpellingRules, InstalledDictionariesAreTheDicFilesSorted) {
  EXPECT_EQ(installed_dictionaries({"en_US.aff", "en_US.dic", "de_DE.dic", "de_DE.aff", "README", ".dic", "x y.dic",
                                    "fr.dic.bak", "hyph_de.dic", "en_US.dic"}),
            (Codes{"de_DE", "en_US", "hyph_de"}));
  EXPECT_EQ(installed_dictionaries({}), Codes{});
}

// LC_ALL beats LC_MESSAGES, which beats LANG, and an empty value counts as unset. The encoding and
// the @ modifier are stripped. The C and POSIX locales give no language, with or without an
// encoding.
TEST(SpellingRules, LocaleLanguageFollowsTheMessagesOrder) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::optional<std::string> language;
  } cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", "en_US"},
      {nullptr, nullptr, "de_DE.UTF-8@euro", "de_DE"},
      {nullptr, nullptr, "zh_CN", "zh_CN"},
      {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", "fr_FR"},
      {"pt_BR.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "pt_BR"},
      {"", "", "en_GB.UTF-8", "en_GB"},
      {nullptr, nullptr, "C.UTF-8", std::nullopt},
      {"POSIX", nullptr, "en_US.UTF-8", std::nullopt},
      {nullptr, nullptr, "C", std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(locale_language(c.lc_all, c.lc_messages, c.lang), c.language) << (c.lang ? c.lang : "(unset)");
}

// Entries are trimmed and empty ones skipped, and a repeated code keeps its first position. More
// than four distinct codes are refused. One invalid code refuses the whole list, and the refusal
// names that code.
TEST(SpellingRules, LanguageListsAreSplitAndChecked) {
  struct Case {
    std::string text;
    Codes codes;
    std::optional<std::string> refusal;
  } cases[] = {
      {"", {}, std::nullopt},
      {" , ", {}, std::nullopt},
      {"en_US", {"en_US"}, std::nullopt},
      {"en_US, de_DE,en_US", {"en_US", "de_DE"}, std::nullopt},
      {"a,b,c,d", {"a", "b", "c", "d"}, std::nullopt},
      {"a,b,c,d,e", {}, "拼写检查最多同时使用 4 种语言"},
      {"en_US,../x", {}, "拼写检查的语言代码无效：../x"},
      {"en;rm", {}, "拼写检查的语言代码无效：en;rm"},
  };
  for (const auto& c : cases) {
    LanguageList list = parse_language_list(c.text);
    EXPECT_EQ(list.refusal, c.refusal) << c.text;
    if (!c.refusal) EXPECT_EQ(list.codes, c.codes) << c.text;
  }
}

// Requested codes keep their order and drop any that are not installed. A request that matches
// nothing does not fall back to the locale. With no request, the locale is used: an exact match if
// installed, otherwise an installed code of the same language, as de_AT choosing de_CH shows. No
// match, no locale or nothing installed gives an empty list.
TEST(SpellingRules, ChosenLanguagesAreInstalledOnes) {
  const Codes installed{"de_CH", "de_DE", "en_GB", "en_US"};
  struct Case {
    Codes requested;
    std::optional<std::string> locale;
    Codes chosen;
  } cases[] = {
      {{"en_US", "de_DE"}, std::nullopt, {"en_US", "de_DE"}},
      {{"fr_FR", "en_GB"}, "de_DE", {"en_GB"}},
      {{"fr_FR"}, "de_DE", {}},
      {{}, "en_US", {"en_US"}},
      {{}, "de_AT", {"de_CH"}},
      {{}, "fr_FR", {}},
      {{}, std::nullopt, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_spelling_languages(c.requested, c.locale, installed), c.chosen);
  EXPECT_EQ(choose_spelling_languages({}, "en_US", {}), Codes{});
}

// A word may be up to 100 bytes and may contain non-ASCII letters. Empty words, whitespace and
// control characters, including an embedded NUL, are each refused with their own message.
TEST(SpellingRules, WordsToLookUpArePlainAndShort) {
  EXPECT_EQ(spelling_word_refusal("wrnog"), std::nullopt);
  EXPECT_EQ(spelling_word_refusal("naïve"), std::nullopt);
  EXPECT_EQ(spelling_word_refusal(std::string(100, 'a')), std::nullopt);
  EXPECT_EQ(spelling_word_refusal(std::string(101, 'a')), "查找拼写建议失败：单词过长");
  EXPECT_EQ(spelling_word_refusal(""), "查找拼写建议失败：没有单词");
  EXPECT_EQ(spelling_word_refusal("two words"), "查找拼写建议失败：单词含有空白或控制字符");
  EXPECT_EQ(spelling_word_refusal(std::string("a\0b", 3)), "查找拼写建议失败：单词含有空白或控制字符");
}

}  // namespace
}  // namespace qv::shell
