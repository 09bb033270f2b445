#include "gtk/confirmation_box.h"

#include "gtk/shell_service_rules.h"

namespace qv::shell {
namespace {

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* answer = static_cast<std::function<void(bool)>*>(data);
  bool agreed = response == GTK_RESPONSE_OK;
  // Disconnect first: destroying the box must not answer a second time.
  g_signal_handlers_disconnect_by_data(dialog, data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  auto callback = std::move(*answer);
  delete answer;
  callback(agreed);
}

}  // namespace

void show_confirmation(GtkWindow* parent, const std::string& message, std::function<void(bool)> answer) {
  GtkWidget* box = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), product_title);
  gtk_dialog_add_button(GTK_DIALOG(box), "取消", GTK_RESPONSE_CANCEL);
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  g_signal_connect(box, "response", G_CALLBACK(on_response), new std::function<void(bool)>(std::move(answer)));
  gtk_window_present(GTK_WINDOW(box));
  // The message label can take the focus first; Return belongs to "确定".
  gtk_widget_grab_focus(ok);
}

}  // namespace qv::shell
