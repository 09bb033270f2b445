/*
 * Registers a URI scheme whose handler serves local files read-only. Each request must be GET, and
 * its address must map to a local path. open_picture_file then yields either a RegularFile or an
 * OpenRefusal. Refusals become GIO errors with a message: a file that is too large gets a size
 * message, and any other refusal is reported as not found. An opened file's descriptor is handed
 * to a stream and sent with its length, an extension-based media type and restrictive headers.
 */
#include "gtk/file_scheme.h"

#include <gio/gunixinputstream.h>

#include <string>
#include <variant>

#include "gtk/content_type.h"
#include "gtk/gobject_ref.h"
#include "gtk/scheme_response.h"
#include "gtk/shell_uris.h"
#include "platform/regular_file.h"
#include "services/files/path_text.h"
#include "services/images/picture_file.h"

namespace qv::shell {
namespace {

void serve_local_file(WebKitURISchemeRequest* request, gpointer) {
  if (!accept_only_get(request)) return;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = local_path_from_file_uri(uri ? uri : "");
  // A null URI is treated as "", both for the lookup and in the message.
  if (!path) return refuse_request(request, G_IO_ERROR_INVALID_ARGUMENT, std::string("无效的本地文件地址：") + (uri ? uri : ""));
  // An oversized picture is refused rather than streamed: the web view
  // would hold all of it in memory and stall the page while it decodes.
  auto opened = open_picture_file(*path);
  if (auto* refusal = std::get_if<OpenRefusal>(&opened)) {
    if (refusal->kind == OpenRefusal::Kind::too_large) {
      return refuse_request(request, G_IO_ERROR_FAILED,
                            picture_too_large_message(refusal->size, "无法显示：" + path_text(*path)));
    }
    return refuse_request(request, G_IO_ERROR_NOT_FOUND, "无法读取文件 " + path_text(*path) + ": " + refusal_text(*refusal));
  }
  auto& file = std::get<RegularFile>(opened);
  // The size is read before the handle is released and is sent as the response length.
  const auto size = static_cast<gint64>(file.size);
  // The stream owns the descriptor from here on.
  int fd = file.handle.release();
  // adopt is used because g_unix_input_stream_new returns an owned reference; this GRef drops it
  // when the handler returns.
  auto stream = GRef<GInputStream>::adopt(g_unix_input_stream_new(fd, TRUE));
  // nosniff stops the web view from guessing a type other than the extension's. The policy blocks
  // every load except inline style and sandboxes the document, so a served SVG or HTML-like file
  // cannot run script. no-cache makes the view check again instead of reusing a stored copy.
  respond_with_stream(request, stream.get(), size, local_media_content_type(*path),
                      {{"X-Content-Type-Options", "nosniff"},
                       {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox"},
                       {"Cache-Control", "no-cache"}});
}

}  // namespace

void register_file_scheme(WebKitWebContext* context) {
  std::string scheme(file_scheme);
  // No user data or destroy function is needed because serve_local_file uses no state.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme as secure lets pages from secure origins load these files without
  // mixed-content treatment.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace qv::shell
