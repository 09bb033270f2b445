/*
 * Reads and writes plain text on the CLIPBOARD selection. A read passes its callback as heap user
 * data, which on_text moves out, frees and calls.
 */
#include "gtk/clipboard_text.h"

#include <gtk/gtk.h>

namespace qv::shell {
namespace {

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* answer = static_cast<std::function<void(std::string)>*>(data);
  auto callback = std::move(*answer);
  delete answer;
  // A clipboard without text answers an empty string rather than a failure.
  callback(text ? text : "");
}

}  // namespace

void read_clipboard_text(std::function<void(std::string)> answer) {
  gtk_clipboard_request_text(clipboard(), on_text, new std::function<void(std::string)>(std::move(answer)));
}

void write_clipboard_text(const std::string& text) {
  gtk_clipboard_set_text(clipboard(), text.data(), static_cast<gint>(text.size()));
  // Marks all targets as storable, so a clipboard manager may keep the text.
  gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
}

}  // namespace qv::shell
