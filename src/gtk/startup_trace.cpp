/*
 * Writes timestamped start-up steps to standard error, but only when QUIREVALE_TRACE_STARTUP is
 * set; it is checked once and cached. The host reports web-process launches and the view's load
 * events with its own clock. A script injected into the top frame at document start reports the
 * page's steps through its own message handler, each as "<step> <ms>" using Date.now().
 * on_page_mark splits these messages and passes them to trace_startup_at, so host and page steps
 * share one line format and one wall-clock scale.
 */
#include "gtk/startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::shell {
namespace {

constexpr const char* trace_handler_name = "quirevaleTrace";

// Runs before any page script; reports with the page's clock, which is the
// same wall clock as the host's.
constexpr const char* page_trace_script = R"JS((() => {
  const trace = window.webkit.messageHandlers.quirevaleTrace;
  const mark = (step) => trace.postMessage(step + ' ' + Date.now());
  mark('page-document-start');
  document.addEventListener('DOMContentLoaded', () => mark('page-dom-content-loaded'), { once: true });
  addEventListener('load', () => mark('page-load-event'), { once: true });
  const shown = () => {
    const prose = document.querySelector('.ProseMirror');
    return Boolean(prose && prose.textContent.trim() !== '');
  };
  let frame = false;
  const observer = new MutationObserver(() => {
    if (!frame && document.querySelector('[data-testid="frame"]')) {
      frame = true;
      mark('frame-created');
    }
    if (!shown()) return;
    observer.disconnect();
    mark('editor-has-text');
    requestAnimationFrame(() => mark('document-shown'));
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
})();)JS";

// Connected to "initialize-web-extensions", so it marks each time the context readies a new web
// process.
void on_web_process_launch(WebKitWebContext*, gpointer) { trace_startup("web-process-launch"); }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: return trace_startup("load-started");
    case WEBKIT_LOAD_REDIRECTED: return trace_startup("load-redirected");
    case WEBKIT_LOAD_COMMITTED: return trace_startup("load-committed");
    case WEBKIT_LOAD_FINISHED: return trace_startup("load-finished");
  }
}

// The page sends "<step> <wall-clock ms>".
gboolean on_page_mark(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply*, gpointer) {
  if (!jsc_value_is_string(message)) return TRUE;
  char* text = jsc_value_to_string(message);
  std::string mark(text);
  g_free(text);
  auto space = mark.rfind(' ');
  // The split is at the last space, so a step name may contain spaces. A message without any space
  // is dropped.
  if (space == std::string::npos) return TRUE;
  // A tail that does not parse as a number is logged as 0 instead of being dropped.
  gint64 at = g_ascii_strtoll(mark.c_str() + space + 1, nullptr, 10);
  trace_startup_at(std::string_view(mark).substr(0, space), at);
  return TRUE;
}

}  // namespace

bool startup_traced() {
  // The function-local static reads the environment once, so setting or clearing the variable
  // after the first call has no effect.
  static const bool traced = std::getenv("QUIREVALE_TRACE_STARTUP") != nullptr;
  return traced;
}

void trace_startup_at(std::string_view step, gint64 wall_clock_ms) {
  if (!startup_traced()) return;
  // The step is printed with an explicit length because a string_view need not be NUL-terminated.
  std::fprintf(stderr, "[quirevale] startup %.*s at %lld\n", static_cast<int>(step.size()), step.data(),
               static_cast<long long>(wall_clock_ms));
  std::fflush(stderr);
}

void trace_startup(std::string_view step) {
  if (!startup_traced()) return;
  // g_get_real_time gives microseconds since the epoch; dividing by 1000 gives the same
  // millisecond scale as the page's Date.now().
  trace_startup_at(step, g_get_real_time() / 1000);
}

void trace_web_processes(WebKitWebContext* context) {
  if (!startup_traced()) return;
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(on_web_process_launch), nullptr);
}

void trace_page_startup(WebKitWebView* view, WebKitUserContentManager* content) {
  if (!startup_traced()) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + trace_handler_name;
  // The detail limits the signal to the trace handler, which keeps the shell handler's messages
  // away from on_page_mark.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_page_mark), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, trace_handler_name, nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(page_trace_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager holds its own reference to the script, so the local reference is released
  // right after it is added.
  webkit_user_script_unref(script);
}

}  // namespace qv::shell
