/*
 * Prepares the pieces that keep the PDF browser cut off from the user and the network: a loopback
 * port held closed for its proxy, a throwaway profile folder with scripts blocked, and its command
 * line. The caller reserves a `ClosedPort` and creates a `PrintProfile`, puts their port and path
 * into a `PrintSetup`, and passes that to `print_arguments`. Both objects must outlive the
 * browser: the port stays refused only while its socket is held, and the profile folder is removed
 * when its object goes.
 */
#include "services/export/print_isolation.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "services/files/path_text.h"

namespace qv {

// Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads back which
// one it chose. SOCK_CLOEXEC keeps the socket out of programs started later.
Result<ClosedPort> ClosedPort::reserve() {
  auto failure = [](int error_number) { return Failure{"无法准备打印用的本地端口: " + os_error_text(error_number)}; };
  FileHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.is_open()) return failure(errno);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failure(errno);
  socklen_t length = sizeof address;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return failure(errno);
  // Never listen(): a bound port without a listener refuses connections.
  return ClosedPort(std::move(socket), ntohs(address.sin_port));
}

PrintProfile::~PrintProfile() {
  // An empty path means `create` never made the folder, so there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Outcome PrintProfile::create(const std::string& path) {
  auto failure = [&](const std::string& subject, int error_number) {
    return Failure{"创建临时浏览器配置失败 " + path_text(subject) + ": " + os_error_text(error_number)};
  };
  if (::mkdir(path.c_str(), 0700) != 0) return failure(path, errno);
  // Recorded only after mkdir succeeds, so a folder that already existed at `path` (EEXIST) is
  // never removed by the destructor.
  path_ = path;
  std::string settings_folder = path + "/Default";
  if (::mkdir(settings_folder.c_str(), 0700) != 0) return failure(settings_folder, errno);
  std::string settings = settings_folder + "/Preferences";
  FileHandle file(::open(settings.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!file.is_open()) return failure(settings, errno);
  std::string_view rest = print_profile_preferences;
  while (!rest.empty()) {
    ssize_t n = ::write(file.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes would loop forever, so it counts as EIO.
    if (n <= 0) return failure(settings, n < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // Close errors are reported too, since a delayed write failure can first show up here.
  if (int error = file.close()) return failure(settings, error);
  return Done{};
}

std::vector<std::string> print_arguments(const PrintSetup& setup) {
  return {
      "--headless=new",
      "--disable-gpu",
      "--no-pdf-header-footer",
      "--user-data-dir=" + setup.profile_path,
      "--proxy-server=127.0.0.1:" + std::to_string(setup.closed_port),
      // The browser sends loopback addresses past any proxy unless told not to.
      "--proxy-bypass-list=<-loopback>",
      "--host-resolver-rules=MAP * ~NOTFOUND",
      "--print-to-pdf=" + setup.output_path,
      setup.page_url,
  };
}

}  // namespace qv
