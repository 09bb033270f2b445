#pragma once
#include <functional>
#include <string>

namespace qv::shell {

/// Reads the text of the CLIPBOARD selection asynchronously (the owner may
/// be another program). Answers "" when the clipboard holds no text.
void read_clipboard_text(std::function<void(std::string)> answer);

/// Puts `text` on the CLIPBOARD selection; a clipboard manager may keep it
/// after the program ends.
void write_clipboard_text(const std::string& text);

}  // namespace qv::shell
