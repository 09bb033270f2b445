#include "gtk/script_reply.h"

#include <string>

namespace qv::shell {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(GRef<JSCContext>::retain(context)) {}

ScriptReply::ScriptReply(const ScriptReply& other)
    : reply_(webkit_script_message_reply_ref(other.reply_)), context_(other.context_) {}

ScriptReply::~ScriptReply() { webkit_script_message_reply_unref(reply_); }

void ScriptReply::answer(const CommandResult& result) const {
  json body{{"ok", result.ok()}};
  if (result.ok()) body["value"] = result.value();
  else body["error"] = result.error();
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  GRef<JSCValue> value = GRef<JSCValue>::adopt(jsc_value_new_string(context_.get(), text.c_str()));
  webkit_script_message_reply_return_value(reply_, value.get());
}

}  // namespace qv::shell
