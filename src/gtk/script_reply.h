#pragma once
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "gtk/gobject_ref.h"
#include "lib/command_result.h"

namespace qv::shell {

/// The answer slot of one script message with reply. Copies share the slot
/// and keep the reply and the request's JavaScript context alive until an
/// answer comes back, however late (a task, a dialog the user answers).
/// Answers a JSON text {"ok":true,"value":…} or {"ok":false,"error":"…"}.
class ScriptReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ScriptReply(const ScriptReply& other);
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply();

  void answer(const CommandResult& result) const;

 private:
  WebKitScriptMessageReply* reply_;
  GRef<JSCContext> context_;
};

/// The message (JSON text, or an object) as JSON; discarded when it is
/// neither, or when its shape is refused before parsing, with `refusal` then
/// saying why.
json message_json(JSCValue* message, std::optional<std::string>& refusal);

/// Both script handlers are reachable from every frame of the view; what
/// they answer depends on the document the view shows, never on what the
/// message says. Answers the refusal (and logs it) when that document is not
/// the app's page; true when the caller may go on.
bool accept_only_app_page(WebKitWebView* view, const ScriptReply& pending);

}  // namespace qv::shell
