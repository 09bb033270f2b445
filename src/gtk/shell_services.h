#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "gtk/close_requests.h"
#include "gtk/gobject_ref.h"
#include "lib/command_result.h"
#include "lib/event_sink.h"
#include "lib/json.h"

namespace qv::shell {

/// The version the build was made from (the project's version number).
const char* app_version();

/// The window shell's own services to the page: pickers, the confirmation
/// box, the window title, close requests, the opener, clipboard text and
/// the application version. Runs on the GTK main thread; every call is
/// answered exactly once, dialogs only when the user has chosen.
class ShellServices {
 public:
  using Answer = std::function<void(const CommandResult&)>;

  ShellServices(GtkWindow* window, WebKitWebView* view, EventSink& events);

  /// Serves one checked request (see shell_service_specs()).
  void call(const std::string& name, const json& args, Answer answer);

 private:
  GRef<GtkWindow> window_;
  CloseRequests close_requests_;
};

}  // namespace qv::shell
