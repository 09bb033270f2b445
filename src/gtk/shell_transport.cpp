/*
 * Carries shell-service requests from the page's script message handler to ShellServices and sends
 * each result back as the message's reply. attach registers the handler and connects the signal,
 * on_message forwards each message to handle, and the destructor undoes both only when attach has
 * run. handle turns away pages other than the app's own, rejects malformed requests, unknown
 * services and refused arguments with an immediate failure, and otherwise hands a reply callback
 * to the services, which may answer later. The ShellServices passed to attach is held as a raw
 * pointer.
 */
#include "gtk/shell_transport.h"

#include <iostream>
#include <string>

#include "gtk/bridge_transport.h"
#include "gtk/script_reply.h"
#include "gtk/shell_service_rules.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
ShellTransport::ShellTransport(WebKitWebView* view, WebKitUserContentManager* manager)
    : view_(GRef<WebKitWebView>::retain(view)), manager_(GRef<WebKitUserContentManager>::retain(manager)) {}

// A zero id means attach never ran, so there is neither a signal connection nor a registered
// handler to undo.
ShellTransport::~ShellTransport() {
  if (handler_id_ == 0) return;
  g_signal_handler_disconnect(manager_.get(), handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(), shell_handler_name);
}

void ShellTransport::attach(ShellServices& services) {
  services_ = &services;
  // The signal detail names the handler, so only messages posted to that handler reach on_message.
  std::string signal = std::string("script-message-with-reply-received::") + shell_handler_name;
  handler_id_ = g_signal_connect(manager_.get(), signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(), shell_handler_name,
                                                                         nullptr);
}

gboolean ShellTransport::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  static_cast<ShellTransport*>(self)->handle(message, reply);
  // TRUE tells WebKit the message is handled and that its reply will be given, here possibly only
  // after a dialog closes.
  return TRUE;
}

void ShellTransport::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  // Wraps the reply with the message's JavaScript context so that the answer can be built as a
  // value in that context.
  ScriptReply pending(reply, jsc_value_get_context(message));
  // A false from the page check ends the request here; what the sender then receives is left to
  // that call.
  if (!accept_only_app_page(view_.get(), pending)) return;
  std::optional<std::string> refusal;
  json request = message_json(message, refusal);
  // A message that could not be turned into JSON is answered with the refusal that message_json
  // filled in.
  if (refusal) return pending.answer(CommandResult::failure(*refusal));
  if (!request.is_object() || !request.contains("service") || !request["service"].is_string())
    return pending.answer(CommandResult::failure("窗口服务请求格式错误：需要 {service, args} 对象"));
  std::string name = request["service"].get<std::string>();
  const ServiceSpec* spec = find_shell_service(name);
  if (!spec) return pending.answer(CommandResult::failure(unknown_service_message(name)));
  // A request without "args" is checked as an empty object, so services whose schema needs no
  // arguments still pass.
  json args = request.contains("args") ? request["args"] : json::object();
  if (auto refusal = check_service_arguments(*spec, args)) return pending.answer(CommandResult::failure(*refusal));
  // The reply wrapper is copied into the callback, which keeps the reply alive until the service
  // answers.
  services_->call(name, args, [pending](const CommandResult& result) { pending.answer(result); });
}

}  // namespace qv::shell
