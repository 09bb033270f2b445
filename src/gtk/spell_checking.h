#pragma once
#include <enchant.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "gtk/gobject_ref.h"

namespace qv::shell {

/// The web view's spell checking: turns WebKit's own checker on or off with
/// the chosen dictionaries, and looks words up in the same dictionaries
/// (through enchant, as WebKit does) for the page's context menu, which
/// replaces the web view's native one. Runs on the GTK main thread.
class SpellChecking {
 public:
  explicit SpellChecking(WebKitWebContext* context);
  ~SpellChecking();
  SpellChecking(const SpellChecking&) = delete;
  SpellChecking& operator=(const SpellChecking&) = delete;

  /// Checks with the installed ones of `requested` (the locale's language
  /// when empty), or not at all when `enabled` is false or none is
  /// installed. Answers the languages in use.
  std::vector<std::string> configure(bool enabled, const std::vector<std::string>& requested);

  /// The languages of the installed dictionaries.
  static std::vector<std::string> available();

  struct Verdict {
    /// Every dictionary in use refuses the word (false while checking is off).
    bool misspelled = false;
    /// At most `limit` replacements, the first dictionary's first.
    std::vector<std::string> suggestions;
  };
  Verdict look_up(const std::string& word, std::size_t limit) const;

 private:
  void drop_dictionaries();

  GRef<WebKitWebContext> context_;
  EnchantBroker* broker_;
  std::vector<EnchantDict*> dictionaries_;
};

}  // namespace qv::shell
