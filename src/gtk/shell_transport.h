#pragma once
#include <webkit2/webkit2.h>

#include "gtk/gobject_ref.h"
#include "gtk/shell_services.h"

namespace qv::shell {

/// Carries the shell services between the page and ShellServices, beside
/// the command bridge and in the same style: requests {service, args} arrive
/// through the script message handler window.webkit.messageHandlers.
/// quirevaleShell, each answered with {"ok":true,"value":…} or
/// {"ok":false,"error":"…"}. Only the app's own page is answered; arguments
/// are checked before a service runs.
class ShellTransport {
 public:
  ShellTransport(WebKitWebView* view, WebKitUserContentManager* manager);
  ~ShellTransport();
  ShellTransport(const ShellTransport&) = delete;
  ShellTransport& operator=(const ShellTransport&) = delete;

  /// Starts answering through `services`, which must outlive the transport's use.
  void attach(ShellServices& services);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  GRef<WebKitWebView> view_;
  GRef<WebKitUserContentManager> manager_;
  ShellServices* services_ = nullptr;
  gulong handler_id_ = 0;
};

}  // namespace qv::shell
