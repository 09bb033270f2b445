#include "gtk/page_scheme.h"

#include <string>

#include "gtk/content_type.h"
#include "gtk/gobject_ref.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_page_resource(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && g_strcmp0(method, "GET") != 0)
    return refuse(request, G_IO_ERROR_NOT_SUPPORTED, "只支持 GET 请求");
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = app_resource_path(uri ? uri : "");
  if (!path) return refuse(request, G_IO_ERROR_INVALID_ARGUMENT, std::string("无效的页面地址：") + (uri ? uri : ""));
  std::string name = std::string(page_resource_root) + *path;
  GBytes* bytes = g_resources_lookup_data(name.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return refuse(request, G_IO_ERROR_NOT_FOUND, "页面资源不存在：" + *path);
  gsize size = g_bytes_get_size(bytes);
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);

  auto response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  std::string type = page_content_type(*path);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

const char* content_security_policy() {
  return "default-src 'self'; "
         "script-src 'self' 'wasm-unsafe-eval'; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob: quirevale-file:; "
         "media-src 'self' data: blob: quirevale-file:; "
         "font-src 'self' data:; "
         "connect-src 'self' data: blob:; "
         "worker-src 'self' blob:; "
         "frame-src 'none'; child-src 'none'; object-src 'none'; "
         "base-uri 'none'; form-action 'none'";
}

void register_page_scheme(WebKitWebContext* context) {
  std::string scheme(app_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_resource, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace qv::shell
