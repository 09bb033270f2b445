#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "gtk/close_requests.h"
#include "gtk/gobject_ref.h"
#include "gtk/script_channel.h"
#include "gtk/shell_service_rules.h"
#include "gtk/spell_checking.h"
#include "lib/command_result.h"
#include "lib/command_table.h"
#include "lib/event_sink.h"
#include "lib/json.h"

namespace qv::shell {

/// How the page reaches the services: {service, args} through
/// window.webkit.messageHandlers.quirevaleShell.
inline constexpr ScriptChannel::Shape shell_channel_shape{shell_handler_name, "service",
                                                          "窗口服务请求格式错误：需要 {service, args} 对象"};

/// The version the build was made from (the project's version number).
const char* app_version();

/// The web engine that draws the page, by name and the major version of the
/// library loaded at run time ("WebKitGTK 2"): the about section names it.
std::string web_engine();

/// The window shell's own services to the page: pickers, the confirmation
/// box, the window title, close requests, the opener, the desktop's trash,
/// clipboard text, the clipboard picture (PNG, as base64), the application
/// version, the web engine and spell checking. A table
/// of its own, declared like the bridge's commands (name, argument schema,
/// handler together) and checked the same way. Runs on the GTK main thread;
/// every call is answered exactly once, dialogs only when the user has
/// chosen.
class ShellServices {
 public:
  using Answer = std::function<void(const CommandResult&)>;
  /// Serves checked arguments; answers now or later, once.
  using ServiceHandler = std::function<void(const json& args, Answer answer)>;
  using Table = CommandTableOf<ServiceHandler>;

  ShellServices(GtkWindow* window, WebKitWebView* view, EventSink& events);
  ShellServices(const ShellServices&) = delete;
  ShellServices& operator=(const ShellServices&) = delete;

  /// Looks the service up, checks the arguments against its schema, then
  /// serves it; an unknown name or a refused argument is answered at once.
  void call(const std::string& name, const json& args, Answer answer);

  const Table& table() const { return table_; }

 private:
  Table make_table();

  GRef<GtkWindow> window_;
  CloseRequests close_requests_;
  SpellChecking spelling_;
  Table table_;
};

}  // namespace qv::shell
