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
#include "gtk/scheme_response.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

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
  if (!accept_only_get(request)) return;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto path = local_path_from_file_uri(uri ? uri : "");
  if (!path) return refuse_request(request, G_IO_ERROR_INVALID_ARGUMENT, std::string("无效的本地文件地址：") + (uri ? uri : ""));
  struct stat info {};
  std::string failure;
  int fd = open_regular_file(*path, info, failure);
  if (fd < 0) return refuse_request(request, G_IO_ERROR_NOT_FOUND, "无法读取文件 " + *path + ": " + failure);

  auto stream = GRef<GInputStream>::adopt(g_unix_input_stream_new(fd, TRUE));
  respond_with_stream(request, stream.get(), static_cast<gint64>(info.st_size), local_media_content_type(*path),
                      {{"X-Content-Type-Options", "nosniff"},
                       {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox"},
                       {"Cache-Control", "no-cache"}});
}

}  // namespace

void register_file_scheme(WebKitWebContext* context) {
  std::string scheme(file_scheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace qv::shell
