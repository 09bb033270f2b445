/*
 * Connects the page's spelling choices to WebKit's spell checker and to enchant dictionaries
 * opened alongside it. The constructor turns checking off. configure closes the open dictionaries,
 * chooses languages from the request, the locale and the .dic files found in the hunspell folder,
 * opens those that enchant provides, and passes exactly the opened ones to WebKit. look_up then
 * consults the same opened dictionaries, so the context menu's verdict follows the languages
 * WebKit was given. The dictionaries belong to the broker and are freed through it before the
 * broker itself is freed.
 */
#include "gtk/spell_checking.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "gtk/spelling_rules.h"

namespace qv::shell {
namespace {

std::vector<std::string> dictionary_file_names() {
  std::vector<std::string> names;
  GDir* dir = g_dir_open(hunspell_dictionary_dir, 0, nullptr);
  // A missing or unreadable dictionary folder yields no names, so no languages are available and
  // checking stays off.
  if (!dir) return names;
  while (const gchar* name = g_dir_read_name(dir)) names.emplace_back(name);
  g_dir_close(dir);
  return names;
}

}  // namespace

SpellChecking::SpellChecking(WebKitWebContext* context)
    : context_(GRef<WebKitWebContext>::retain(context)), broker_(enchant_broker_init()) {
  // Off until the page has read its settings: no underline before the user's choice is known.
  webkit_web_context_set_spell_checking_enabled(context_.get(), FALSE);
}

SpellChecking::~SpellChecking() {
  drop_dictionaries();
  if (broker_) enchant_broker_free(broker_);
}

void SpellChecking::drop_dictionaries() {
  // Each dictionary is released through the broker that opened it, so this has to run before the
  // broker is freed.
  for (EnchantDict* dictionary : dictionaries_) enchant_broker_free_dict(broker_, dictionary);
  dictionaries_.clear();
}

std::vector<std::string> SpellChecking::available() { return installed_dictionaries(dictionary_file_names()); }

std::vector<std::string> SpellChecking::configure(bool enabled, const std::vector<std::string>& requested) {
  // Closing the earlier dictionaries first makes every call a full replacement, including a call
  // that turns checking off.
  drop_dictionaries();
  std::vector<std::string> chosen;
  if (enabled) {
    chosen = choose_spelling_languages(
        requested, locale_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")), available());
  }
  std::vector<std::string> used;
  for (const auto& code : chosen) {
    // A code with a .dic file can still fail to open, and a null broker opens nothing; such codes
    // are skipped and left out of the answer.
    EnchantDict* dictionary = broker_ ? enchant_broker_request_dict(broker_, code.c_str()) : nullptr;
    if (!dictionary) continue;
    dictionaries_.push_back(dictionary);
    used.push_back(code);
  }
  std::vector<const gchar*> codes;
  for (const auto& code : used) codes.push_back(code.c_str());
  // WebKit takes a NULL-terminated array; the pointers stay valid because `used` outlives the
  // call.
  codes.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context_.get(), codes.data());
  // Checking is enabled only when at least one dictionary opened, so a request whose dictionaries
  // all fail leaves it off.
  webkit_web_context_set_spell_checking_enabled(context_.get(), used.empty() ? FALSE : TRUE);
  return used;
}

SpellChecking::Verdict SpellChecking::look_up(const std::string& word, std::size_t limit) const {
  Verdict verdict;
  if (dictionaries_.empty()) return verdict;
  const auto length = static_cast<ssize_t>(word.size());
  // As WebKit decides: a word any dictionary knows is spelled right.
  for (EnchantDict* dictionary : dictionaries_)
    if (enchant_dict_check(dictionary, word.c_str(), length) == 0) return verdict;
  verdict.misspelled = true;
  for (EnchantDict* dictionary : dictionaries_) {
    size_t count = 0;
    char** found = enchant_dict_suggest(dictionary, word.c_str(), length, &count);
    // Suggestions are merged in dictionary order without duplicates and stop at `limit`. For
    // example, with a limit of 3, if A suggests "colour", "color" and B suggests "color",
    // "cooler", the result is "colour", "color", "cooler".
    for (size_t i = 0; i < count && verdict.suggestions.size() < limit; ++i) {
      std::string suggestion = found[i];
      if (std::find(verdict.suggestions.begin(), verdict.suggestions.end(), suggestion) == verdict.suggestions.end())
        verdict.suggestions.push_back(std::move(suggestion));
    }
    if (found) enchant_dict_free_string_list(dictionary, found);
  }
  return verdict;
}

}  // namespace qv::shell
