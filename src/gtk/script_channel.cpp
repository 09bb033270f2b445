/*
 * Connects one named script message handler with reply to a command callback. The constructor only
 * retains the view and content manager. open stores the callback, connects the signal detailed
 * with the handler name and registers the handler. The destructor undoes both only if open ran.
 * Each message gets a ScriptReply, is checked against the shown page and the request shape, then
 * goes to the callback with a closure that answers it.
 */
#include "gtk/script_channel.h"

#include "gtk/script_reply.h"

namespace qv::shell {

ScriptChannel::ScriptChannel(WebKitWebView* view, WebKitUserContentManager* manager, Shape shape)
    : view_(GRef<WebKitWebView>::retain(view)), manager_(GRef<WebKitUserContentManager>::retain(manager)),
      shape_(shape) {}

ScriptChannel::~ScriptChannel() {
  // handler_id_ is zero until open runs, so a channel never opened leaves the manager untouched.
  if (handler_id_ == 0) return;
  g_signal_handler_disconnect(manager_.get(), handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(), shape_.handler_name);
}

void ScriptChannel::open(Call call) {
  call_ = std::move(call);
  std::string signal = std::string("script-message-with-reply-received::") + shape_.handler_name;
  // `this` is the signal's user data, so the channel must not move while it is open; copying is
  // deleted.
  handler_id_ = g_signal_connect(manager_.get(), signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(), shape_.handler_name,
                                                                         nullptr);
}

gboolean ScriptChannel::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<ScriptChannel*>(self)->handle(message, reply);
  // TRUE tells WebKit the message is handled here and its reply will be given through `reply`.
  return TRUE;
}

void ScriptChannel::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  ScriptReply pending(reply, jsc_value_get_context(message));
  if (!accept_only_app_page(view_.get(), pending)) return;
  std::optional<std::string> refusal;
  json request = message_json(message, refusal);
  if (refusal) return pending.answer(CommandResult::failure(*refusal));
  // find is only called on an object; for any other value name is set to end(), so the check below
  // refuses it as malformed.
  auto name = request.is_object() ? request.find(shape_.name_key) : request.end();
  if (!request.is_object() || name == request.end() || !name->is_string())
    return pending.answer(CommandResult::failure(shape_.malformed));
  // A request without args still hands the command an object, an empty one.
  json args = request.contains("args") ? request["args"] : json::object();
  // The closure holds a copy of pending, keeping the reply alive until the command answers, even
  // from a later callback.
  call_(name->get<std::string>(), args, [pending](const CommandResult& result) { pending.answer(result); });
}

}  // namespace qv::shell
