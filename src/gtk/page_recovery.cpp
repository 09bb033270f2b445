/*
 * Reloads the app page whenever WebKit reports that the view's web process ended for a reason
 * other than the API. It also sets a caller-owned atomic flag, passed as the signal's user data.
 */
#include "gtk/page_recovery.h"

#include <cstdio>

#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The log line names whether the memory limit was exceeded or the process crashed.
  std::fprintf(stderr, "[quirevale] 页面进程意外结束（%s），正在重新载入\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "内存超限" : "崩溃");
  static_cast<std::atomic<bool>*>(data)->store(true);
  webkit_web_view_load_uri(view, app_page_uri().c_str());
}

}  // namespace

void reload_page_after_crash(WebKitWebView* view, std::atomic<bool>& recovered) {
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &recovered);
}

}  // namespace qv::shell
