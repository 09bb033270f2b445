/*
 * Holds the GTK-free rules for spell checking: which language codes are valid, which dictionaries
 * are installed, what the locale's language is, how the page's comma-separated list is read, which
 * languages end up in use, and which words may be looked up. is_language_code is the shared test
 * used to filter dictionary file names, locale values and the page's codes.
 * choose_spelling_languages combines the outputs of installed_dictionaries, locale_language and
 * parse_language_list. Refusals are Chinese messages returned to the page instead of errors.
 */
#include "gtk/spelling_rules.h"

#include <algorithm>

namespace qv::shell {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "de_DE" and "de-AT" both speak "de".
std::string_view base_language(std::string_view code) { return code.substr(0, code.find_first_of("_-")); }

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

bool is_language_code(std::string_view code) {
  // The length limit is tested first, so an overlong code is refused without scanning it, and a
  // code must begin with a letter: "_x" and "-de" are refused.
  if (code.empty() || code.size() > max_language_code_length || !is_ascii_letter(code.front())) return false;
  return std::all_of(code.begin(), code.end(), [](char c) { return is_ascii_letter(c) || c == '_' || c == '-'; });
}

std::vector<std::string> installed_dictionaries(const std::vector<std::string>& file_names) {
  constexpr std::string_view suffix = ".dic";
  std::vector<std::string> codes;
  for (std::string_view name : file_names) {
    // A bare ".dic" has no code in front of it and is skipped, as is any name with a different
    // ending.
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
    std::string_view code = name.substr(0, name.size() - suffix.size());
    if (is_language_code(code)) codes.emplace_back(code);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::optional<std::string> locale_language(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (!value || !*value) continue;
    std::string_view locale = value;
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Only the first variable that is set and non-empty counts. If it is "C.UTF-8" (cut down to
    // "C") or invalid, the result is nothing, and later variables are not tried.
    if (locale == "C" || locale == "POSIX" || !is_language_code(locale)) return std::nullopt;
    return std::string(locale);
  }
  return std::nullopt;
}

LanguageList parse_language_list(std::string_view text) {
  LanguageList list;
  // Blank pieces are skipped, so " en_US, ,de_DE," gives "en_US", "de_DE". Only spaces are
  // trimmed, so a tab makes the code invalid.
  while (!trimmed(text).empty()) {
    const std::size_t comma = text.find(',');
    std::string_view code = trimmed(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (code.empty()) continue;
    if (!is_language_code(code)) {
      // The code quoted in the message is cut to the length limit, which keeps an oversized
      // request from producing an equally oversized reply.
      list.refusal = "拼写检查的语言代码无效：" + std::string(code.substr(0, max_language_code_length));
      return list;
    }
    // The count is tested before the duplicate check, so once four codes are listed even a repeat
    // of one of them is refused.
    if (list.codes.size() == max_spelling_languages) {
      list.refusal = "拼写检查最多同时使用 " + std::to_string(max_spelling_languages) + " 种语言";
      return list;
    }
    if (!contains(list.codes, code)) list.codes.emplace_back(code);
  }
  return list;
}

std::vector<std::string> choose_spelling_languages(const std::vector<std::string>& requested,
                                                   const std::optional<std::string>& locale,
                                                   const std::vector<std::string>& installed) {
  std::vector<std::string> chosen;
  // An explicit request never falls back to the locale: if none of the requested languages is
  // installed, the result is empty and checking stays off.
  if (!requested.empty()) {
    for (const auto& code : requested)
      if (contains(installed, code)) chosen.push_back(code);
    return chosen;
  }
  if (!locale) return chosen;
  if (contains(installed, *locale)) return {*locale};
  // Falls back to the first installed dictionary with the same base language. For example, locale
  // "de_AT" with installed "de_DE" and "en_US" gives "de_DE". The installed list is sorted, so the
  // alphabetically first match wins.
  const std::string_view language = base_language(*locale);
  for (const auto& code : installed)
    if (base_language(code) == language) return {code};
  return chosen;
}

std::optional<std::string> spelling_word_refusal(std::string_view word) {
  if (word.empty()) return "查找拼写建议失败：没有单词";
  if (word.size() > max_spelling_word_length) return "查找拼写建议失败：单词过长";
  // Bytes up to and including space, plus DEL, are refused. Bytes of 0x80 and above pass, so UTF-8
  // letters are allowed.
  const bool plain = std::none_of(word.begin(), word.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7f;
  });
  if (!plain) return "查找拼写建议失败：单词含有空白或控制字符";
  return std::nullopt;
}

}  // namespace qv::shell
