#include "gtk/bridge_transport.h"

#include <set>

#include "gtk/event_script.h"
#include "gtk/main_thread.h"
#include "gtk/shell_uris.h"
#include "gtk/startup_trace.h"

namespace qv::shell {
namespace {

// For the start-up benchmarks: the first command of the page, and the first
// arrival of each command name (the page's start-up chain, step by step).
void trace_first_commands(const std::string& name) {
  if (!startup_traced()) return;
  static std::set<std::string> seen;
  if (seen.empty()) trace_startup("first-command " + name);
  if (seen.insert(name).second) trace_startup("command " + name);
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
    trace_first_commands(name);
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
