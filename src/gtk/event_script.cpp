/*
 * Builds the event script with double encoding. The name and payload are first dumped as JSON
 * text, and that text is then wrapped again as an ASCII string literal, so the page only ever gets
 * strings that it passes to JSON.parse.
 */
#include "gtk/event_script.h"

namespace qv::shell {

std::string script_string_literal(const std::string& text) {
  // ensure_ascii turns every non-ASCII character into \uXXXX, which removes
  // U+2028/U+2029 (line terminators inside older script string literals).
  std::string literal = json(text).dump(-1, ' ', true, json::error_handler_t::replace);
  std::string out;
  out.reserve(literal.size() + 8);
  for (std::size_t i = 0; i < literal.size(); ++i) {
    out.push_back(literal[i]);
    // A backslash after '<' turns "</script>" into "<\/script>". In the literal this means the
    // same thing, but it cannot end an enclosing script element.
    if (literal[i] == '<' && i + 1 < literal.size() && literal[i + 1] == '/') out.push_back('\\');
  }
  return out;
}

std::string event_script(const std::string& name, const json& payload) {
  // Non-ASCII is left alone here because script_string_literal escapes it in the outer layer.
  std::string payload_text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  return "(function(){var h=window.__quirevale;if(h&&typeof h.emit==='function')h.emit(JSON.parse(" +
         script_string_literal(json(name).dump(-1, ' ', false, json::error_handler_t::replace)) +
         "),JSON.parse(" + script_string_literal(payload_text) + "));})();";
}

}  // namespace qv::shell
