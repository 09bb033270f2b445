/*
 * Wraps a WebKit script reply so a command can answer it later, and provides the two checks run
 * before dispatch. Each ScriptReply, including every copy, takes its own reference to the reply
 * and to the JavaScript context, and drops the reply reference when destroyed. answer turns a
 * CommandResult into compact JSON text and returns it as a string value created in that context.
 */
#include "gtk/script_reply.h"

#include <iostream>
#include <string>

#include "gtk/bridge_transport.h"
#include "gtk/shell_uris.h"
#include "lib/request_limits.h"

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
  // Invalid UTF-8 in a value is replaced instead of throwing, so answering does not fail on bad
  // text.
  std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
  GRef<JSCValue> value = GRef<JSCValue>::adopt(jsc_value_new_string(context_.get(), text.c_str()));
  webkit_script_message_reply_return_value(reply_, value.get());
}

json message_json(JSCValue* message, std::optional<std::string>& refusal) {
  // The page sends its requests as JSON text, so that what cannot be written
  // as JSON fails in the page where the call can still settle; an object is
  // taken too and written out here.
  g_autofree char* text = jsc_value_is_string(message) ? jsc_value_to_string(message)
                          : jsc_value_is_object(message) ? jsc_value_to_json(message, 0)
                                                         : nullptr;
  // A value that is neither a string nor an object comes back discarded with no refusal, which the
  // channel then answers as malformed.
  if (!text) return json::value_t::discarded;
  // The shape check runs on the raw text before parsing, so oversized input is refused without
  // being parsed.
  refusal = refuse_request_shape(text);
  if (refusal) return json::value_t::discarded;
  // With exceptions off, text that is not valid JSON parses to a discarded value instead of
  // throwing.
  return json::parse(text, nullptr, false);
}

bool accept_only_app_page(WebKitWebView* view, const ScriptReply& pending) {
  const char* shown = webkit_web_view_get_uri(view);
  std::string uri = shown ? shown : "";
  // The check uses the address the view shows, not anything carried in the message.
  if (is_app_page_uri(uri)) return true;
  std::cerr << "[quirevale] " << foreign_page_refusal(uri) << std::endl;
  pending.answer(CommandResult::failure(foreign_page_refusal(uri)));
  return false;
}

}  // namespace qv::shell
