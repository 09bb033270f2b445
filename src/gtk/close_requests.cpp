/*
 * Connects the window's delete event and the view's process-end and load signals to a
 * CloseArbiter. A delete either lets GTK close the window, or blocks it, starts an acknowledgement
 * timer and emits close-requested to the page. The page's watch, unwatch, acknowledge and answer
 * calls, the timers and the page-loss signals all feed the arbiter. Whenever it says close,
 * close_window destroys the window. deadlines_ maps each waiting request to its GLib timeout, so
 * that acknowledgement or answer can cancel it.
 */
#include "gtk/close_requests.h"

#include <iostream>

namespace qv::shell {
namespace {

// User data of one timeout: the object and the request it belongs to. The timeout's destroy notify
// frees it.
struct DeadlineTimer {
  CloseRequests* owner;
  std::uint64_t id;
};

}  // namespace

CloseRequests::CloseRequests(GtkWindow* window, WebKitWebView* view, EventSink& events)
    : window_(GRef<GtkWindow>::retain(window)), view_(GRef<WebKitWebView>::retain(view)), events_(events) {
  // this is the handlers' user data, so the destructor must disconnect them before the object goes
  // away.
  delete_handler_ = g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  terminated_handler_ =
      g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  load_handler_ = g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

CloseRequests::~CloseRequests() {
  // Pending timers are cancelled first, so none fires into a destroyed object.
  for (auto& [id, source] : deadlines_) g_source_remove(source);
  // A destroyed window has already dropped its handlers.
  auto disconnect = [](gpointer instance, gulong handler) {
    if (g_signal_handler_is_connected(instance, handler)) g_signal_handler_disconnect(instance, handler);
  };
  disconnect(window_.get(), delete_handler_);
  disconnect(view_.get(), terminated_handler_);
  disconnect(view_.get(), load_handler_);
}

void CloseRequests::watch() { arbiter_.watch(); }

void CloseRequests::unwatch() {
  if (arbiter_.unwatch()) close_window();
}

// Acknowledging cancels the request's timer, so a slow user answer no longer closes the window.
void CloseRequests::acknowledge(std::uint64_t id) {
  arbiter_.acknowledge(id);
  forget_deadline(id);
}

void CloseRequests::answer(std::uint64_t id, bool allow) {
  // The timer is also forgotten here, in case the page answers without acknowledging first.
  forget_deadline(id);
  if (arbiter_.answer(id, allow)) close_window();
}

gboolean CloseRequests::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<CloseRequests*>(data);
  // Once close_window has begun, further deletes pass through to GTK.
  if (self->closing_) return FALSE;
  auto decision = self->arbiter_.request();
  if (decision.close_now) return FALSE;
  // ask is set whenever close_now is false; returning TRUE keeps GTK from closing the window.
  self->start_deadline(*decision.ask);
  self->events_.emit("close-requested", json{{"id", *decision.ask}});
  return TRUE;
}

void CloseRequests::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<CloseRequests*>(data);
  std::cerr << "[quirevale] 页面进程已结束，关闭窗口不再等待页面确认" << std::endl;
  if (self->arbiter_.page_gone()) self->close_window();
}

void CloseRequests::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<CloseRequests*>(data);
  // A new document replaces the page that was answering; it watches again
  // once its own start-up has finished.
  if (event == WEBKIT_LOAD_STARTED && self->arbiter_.page_gone()) self->close_window();
}

void CloseRequests::start_deadline(std::uint64_t id) {
  auto* timer = new DeadlineTimer{this, id};
  // Example: with acknowledge_limit at 10 s, a request still unacknowledged after 10 s closes the
  // window; the timer fires once.
  guint source = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(acknowledge_limit.count()),
      [](gpointer data) -> gboolean {
        auto* timer = static_cast<DeadlineTimer*>(data);
        CloseRequests* self = timer->owner;
        // The entry is erased before deciding, because the source ends on return and
        // forget_deadline must not remove it again.
        self->deadlines_.erase(timer->id);
        if (self->arbiter_.deadline_passed(timer->id)) {
          std::cerr << "[quirevale] 页面未响应关闭请求，直接关闭窗口" << std::endl;
          self->close_window();
        }
        return G_SOURCE_REMOVE;
      },
      timer, [](gpointer data) { delete static_cast<DeadlineTimer*>(data); });
  deadlines_[id] = source;
}

void CloseRequests::forget_deadline(std::uint64_t id) {
  auto it = deadlines_.find(id);
  if (it == deadlines_.end()) return;
  // Removing the source also runs its destroy notify, which frees the timer.
  g_source_remove(it->second);
  deadlines_.erase(it);
}

void CloseRequests::close_window() {
  // closing_ makes the destroy happen once even when several paths ask to close.
  if (closing_) return;
  closing_ = true;
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

}  // namespace qv::shell
