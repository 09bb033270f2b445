#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which dictionaries the web view's spell checker uses: the rules without
// GTK, so that they are unit-tested. A language is named as its dictionary
// file is ("en_US" for en_US.dic).
namespace qv::shell {

/// Where Debian's hunspell dictionaries are installed.
inline constexpr const char* hunspell_dictionary_dir = "/usr/share/hunspell";

/// The most languages the page may ask for at once.
inline constexpr std::size_t max_spelling_languages = 4;

/// The longest language code taken from the page.
inline constexpr std::size_t max_language_code_length = 32;

/// The longest word the page may ask suggestions for, in bytes.
inline constexpr std::size_t max_spelling_word_length = 100;

/// True for a code made only of ASCII letters, '_' and '-', starting with a
/// letter, at most `max_language_code_length` long.
bool is_language_code(std::string_view code);

/// The languages of the installed dictionaries, from the names of the files
/// in the dictionary folder: each "<code>.dic" whose code is valid, sorted,
/// without duplicates.
std::vector<std::string> installed_dictionaries(const std::vector<std::string>& file_names);

/// The locale's language from the values of LC_ALL, LC_MESSAGES and LANG
/// (the first set and non-empty wins, as for messages): "de_DE.UTF-8@euro"
/// gives "de_DE"; "C", "POSIX" or none gives nothing.
std::optional<std::string> locale_language(const char* lc_all, const char* lc_messages, const char* lang);

/// The page's list of languages ("en_US,de_DE", empty for the locale's),
/// split, or a refusal naming what is wrong: more than
/// `max_spelling_languages` codes, or a code that is not a language code.
struct LanguageList {
  std::vector<std::string> codes;
  std::optional<std::string> refusal;
};
LanguageList parse_language_list(std::string_view text);

/// The languages to check: the requested ones that are installed, in the
/// order asked; with none requested, the locale's language — its own
/// dictionary, else the first installed one of the same language ("de_AT"
/// falls back to "de_DE"). Empty when nothing fits: checking stays off.
std::vector<std::string> choose_spelling_languages(const std::vector<std::string>& requested,
                                                   const std::optional<std::string>& locale,
                                                   const std::vector<std::string>& installed);

/// The refusal of a word to look up: empty, longer than
/// `max_spelling_word_length` bytes, or holding a space or control character.
std::optional<std::string> spelling_word_refusal(std::string_view word);

}  // namespace qv::shell
