#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "gtk/gobject_ref.h"
#include "lib/command_result.h"
#include "lib/json.h"

namespace qv::shell {

/// One script message handler with reply between the page and a table of
/// commands: window.webkit.messageHandlers.<handler name>. Requests come as
/// JSON text {<name key>: "…", args: {…}} and each is answered once with a
/// JSON text {"ok":true,"value":…} or {"ok":false,"error":"…"}. Only the
/// app's own page is answered; a request whose shape is refused (too deep,
/// too wide, too long, not an object naming a command) is answered with the
/// refusal and goes no further.
class ScriptChannel {
 public:
  using Reply = std::function<void(const CommandResult&)>;
  using Call = std::function<void(const std::string& name, const json& args, Reply reply)>;

  struct Shape {
    const char* handler_name;  // "quirevale"
    const char* name_key;      // "cmd"
    const char* malformed;     // the refusal of a request that names no command
  };

  ScriptChannel(WebKitWebView* view, WebKitUserContentManager* manager, Shape shape);
  ~ScriptChannel();
  ScriptChannel(const ScriptChannel&) = delete;
  ScriptChannel& operator=(const ScriptChannel&) = delete;

  /// Registers the handler and hands every accepted request to `call`, which
  /// must stay valid while the channel is open.
  void open(Call call);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  GRef<WebKitWebView> view_;
  GRef<WebKitUserContentManager> manager_;
  Shape shape_;
  Call call_;
  gulong handler_id_ = 0;
};

}  // namespace qv::shell
