#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <map>

#include "gtk/close_arbiter.h"
#include "gtk/gobject_ref.h"
#include "lib/event_sink.h"

namespace qv::shell {

/// Hands the window's close requests to the page. Each press of the close
/// button becomes the event "close-requested" {id}; the page acknowledges
/// it at once and later answers it, and the window closes only when the page
/// agrees. The rules for a page that cannot answer are CloseArbiter's.
class CloseRequests {
 public:
  /// How long the page has to acknowledge a request before the window
  /// closes anyway.
  static constexpr std::chrono::seconds acknowledge_limit{10};

  CloseRequests(GtkWindow* window, WebKitWebView* view, EventSink& events);
  ~CloseRequests();
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;

  void watch();
  void unwatch();
  void acknowledge(std::uint64_t id);
  void answer(std::uint64_t id, bool allow);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  void start_deadline(std::uint64_t id);
  void forget_deadline(std::uint64_t id);
  void close_window();

  GRef<GtkWindow> window_;
  GRef<WebKitWebView> view_;
  EventSink& events_;
  CloseArbiter arbiter_;
  std::map<std::uint64_t, guint> deadlines_;  // request id → timeout source
  gulong delete_handler_ = 0;
  gulong terminated_handler_ = 0;
  gulong load_handler_ = 0;
  bool closing_ = false;
};

}  // namespace qv::shell
