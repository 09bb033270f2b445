#pragma once
#include <string>

#include "lib/json.h"

namespace qv::shell {

/// The script that hands one host event to the page's listener function
/// (window.__quirevale.emit). Name and payload travel as JSON text inside a
/// string literal and are parsed by the page, so no value can ever become
/// script: the literal is pure ASCII (U+2028/2029 included as escapes) and
/// "</" is written as "<\/". Ill-formed UTF-8 in the payload is replaced.
std::string event_script(const std::string& name, const json& payload);

/// A JSON string literal of `text` that is safe inside script and HTML.
std::string script_string_literal(const std::string& text);

}  // namespace qv::shell
