#include "gtk/bridge_transport.h"

#include <cstdlib>
#include <iostream>

#include "gtk/event_script.h"
#include "gtk/main_thread.h"
#include "gtk/script_reply.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

// For the start-up benchmark: with QUIREVALE_TRACE_STARTUP set, the first
// command the page sends is logged with the wall-clock time in milliseconds,
// which the benchmark compares with the moment it started the process.
void trace_first_command(const std::string& name) {
  static bool traced = false;
  if (traced || !std::getenv("QUIREVALE_TRACE_STARTUP")) return;
  traced = true;
  std::cerr << "[quirevale] first-command " << name << " at " << g_get_real_time() / 1000 << std::endl;
}

}  // namespace

std::string foreign_page_refusal(const std::string& uri) {
  return "拒绝桥接请求：只有应用自身的页面可以调用宿主命令（来源 " + uri + "）";
}

BridgeTransport::BridgeTransport(WebKitWebView* view, WebKitUserContentManager* manager)
    : view_(GRef<WebKitWebView>::retain(view)), manager_(GRef<WebKitUserContentManager>::retain(manager)) {}

BridgeTransport::~BridgeTransport() {
  if (handler_id_ == 0) return;
  g_signal_handler_disconnect(manager_.get(), handler_id_);
  webkit_user_content_manager_unregister_script_message_handler(manager_.get(), bridge_handler_name);
}

void BridgeTransport::attach(Dispatcher& dispatcher) {
  dispatcher_ = &dispatcher;
  std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
  handler_id_ = g_signal_connect(manager_.get(), signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(), bridge_handler_name,
                                                                         nullptr);
}

gboolean BridgeTransport::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer self) {
  static_cast<BridgeTransport*>(self)->handle(message, reply);
  return TRUE;
}

void BridgeTransport::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  ScriptReply pending(reply, jsc_value_get_context(message));
  if (!accept_only_app_page(view_.get(), pending)) return;
  std::optional<std::string> refusal;
  json request = message_json(message, refusal);
  if (refusal) return pending.answer(CommandResult::failure(*refusal));
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string())
    return pending.answer(CommandResult::failure("桥接请求格式错误：需要 {cmd, args} 对象"));
  json args = request.contains("args") ? request["args"] : json::object();
  trace_first_command(request["cmd"].get<std::string>());
  dispatcher_->call(request["cmd"].get<std::string>(), args,
                    [pending](const CommandResult& result) { pending.answer(result); });
}

void BridgeTransport::emit(const std::string& name, const json& payload) {
  std::string script = event_script(name, payload);
  GRef<WebKitWebView> view = view_;
  run_on_main_thread([view, script = std::move(script)] {
    // Events carry paths and hashes; a document of another origin gets none.
    const char* shown = webkit_web_view_get_uri(view.get());
    if (!shown || !is_app_page_uri(shown)) return;
    webkit_web_view_evaluate_javascript(view.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
}

}  // namespace qv::shell
