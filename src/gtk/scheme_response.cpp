/*
 * Shared finishing steps for custom-scheme requests: each helper ends a request either with a GIO
 * error or with a 200 response built from a stream. accept_only_get is meant to run before any
 * other work. respond_with_stream sets the content type and status, then appends Content-Type
 * followed by the caller's headers, in order.
 */
#include "gtk/scheme_response.h"

#include "gtk/gobject_ref.h"

namespace qv::shell {

void refuse_request(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  // g_error_new_literal uses the message as given, so text with percent signs is not treated as a
  // format.
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

bool accept_only_get(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request with no method counts as GET and goes on, as does an exact "GET". Any other method
  // is finished with not-supported.
  if (!method || g_strcmp0(method, "GET") == 0) return true;
  refuse_request(request, G_IO_ERROR_NOT_SUPPORTED, "只支持 GET 请求");
  return false;
}

void respond_with_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, const std::string& content_type,
                         const HeaderList& headers) {
  auto response = GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream, size));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  // The header names are appended as given, so a name repeated in `headers` appears twice.
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name, value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace qv::shell
