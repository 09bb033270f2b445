#include "gtk/file_scheme.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Opens without blocking (a FIFO would otherwise wait for a writer), then
// judges the file that was actually opened.
int open_regular_file(const std::string& path, struct stat& info, std::string& failure) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    failure = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    failure = "不是普通文件";
    ::close(fd);
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

void serve_local_file(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && g_strcmp0(method, "GET") != 0)
    return refuse(request, G_IO_ERROR_NOT_SUPPORTED, "只支持 GET 请求");
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = local_path_from_file_uri(uri ? uri : "");
  if (!path) return refuse(request, G_IO_ERROR_INVALID_ARGUMENT, std::string("无效的本地文件地址：") + (uri ? uri : ""));
  struct stat info {};
  std::string failure;
  int fd = open_regular_file(*path, info, failure);
  if (fd < 0) return refuse(request, G_IO_ERROR_NOT_FOUND, "无法读取文件 " + *path + ": " + failure);

  auto stream = GRef<GInputStream>::adopt(g_unix_input_stream_new(fd, TRUE));
  auto response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(info.st_size)));
  std::string type = local_media_content_type(*path);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_file_scheme(WebKitWebContext* context) {
  std::string scheme(file_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace qv::shell
