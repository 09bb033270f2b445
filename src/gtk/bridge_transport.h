#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "gtk/gobject_ref.h"
#include "gtk/script_channel.h"
#include "lib/dispatcher.h"
#include "lib/event_sink.h"

namespace qv::shell {

/// Name of the page's message handler: window.webkit.messageHandlers.quirevale.
inline constexpr const char* bridge_handler_name = "quirevale";

/// Carries the command bridge between the page and the dispatcher. Requests
/// arrive through a script message handler with reply ({cmd, args} in, a JSON
/// text {"ok":true,"value":…} / {"ok":false,"error":"…"} out); events go to
/// the page's window.__quirevale.emit. Only the app's own page is answered.
class BridgeTransport : public EventSink {
 public:
  BridgeTransport(WebKitWebView* view, WebKitUserContentManager* manager);
  BridgeTransport(const BridgeTransport&) = delete;
  BridgeTransport& operator=(const BridgeTransport&) = delete;

  /// Starts answering requests through `dispatcher`, which must outlive the
  /// transport's use (the window's event loop).
  void attach(Dispatcher& dispatcher);

  /// Any thread: the event is delivered on the GTK main thread.
  void emit(const std::string& name, const json& payload) override;

 private:
  GRef<WebKitWebView> view_;
  ScriptChannel channel_;
};

/// The refusal for a request from a document outside the app's origin.
std::string foreign_page_refusal(const std::string& uri);

}  // namespace qv::shell
