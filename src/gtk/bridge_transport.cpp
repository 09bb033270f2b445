#include "gtk/bridge_transport.h"

#include <cstdlib>
#include <iostream>

#include "gtk/event_script.h"
#include "gtk/main_thread.h"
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
    : view_(GRef<WebKitWebView>::retain(view)),
      channel_(view, manager, {bridge_handler_name, "cmd", "桥接请求格式错误：需要 {cmd, args} 对象"}) {}

void BridgeTransport::attach(Dispatcher& dispatcher) {
  channel_.open([&dispatcher](const std::string& name, const json& args, ScriptChannel::Reply reply) {
    trace_first_command(name);
    dispatcher.call(name, args, std::move(reply));
  });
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
