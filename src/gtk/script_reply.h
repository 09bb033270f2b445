#pragma once
#include <webkit2/webkit2.h>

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

}  // namespace qv::shell
