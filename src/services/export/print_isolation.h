#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/result.h"
#include "platform/file_handle.h"

namespace qv {

/// A loopback TCP port that is bound but never listened on, held for the
/// object's lifetime: every connection to it is refused, and no other
/// program can take the port meanwhile. The PDF browser's proxy points
/// here, so each request it would send ends before leaving the machine.
class ClosedPort {
 public:
  static Result<ClosedPort> reserve();
  int number() const { return number_; }

 private:
  ClosedPort(FileHandle socket, int number) : socket_(std::move(socket)), number_(number) {}
  FileHandle socket_;
  int number_;
};

/// The PDF browser's profile settings: scripts blocked on every site. The
/// browser's own pages, through which headless printing drives the print,
/// are exempt from site settings, so the print still happens; the switch
/// "--blink-settings=scriptEnabled=false" would stop those pages too and
/// leave no PDF at all.
inline constexpr std::string_view print_profile_preferences =
    R"({"profile":{"default_content_setting_values":{"javascript":2}}})";

/// A fresh browser profile folder, readable only by the owner, holding
/// `print_profile_preferences` as "Default/Preferences"; removed with
/// everything the browser put into it when the object goes out of scope.
/// The browser starts from nothing of the user's: no history, no cookies,
/// no extensions' state.
class PrintProfile {
 public:
  PrintProfile() = default;
  ~PrintProfile();
  PrintProfile(const PrintProfile&) = delete;
  PrintProfile& operator=(const PrintProfile&) = delete;

  /// Creates the folder at `path`, which must not exist yet.
  Outcome create(const std::string& path);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Everything the browser's command line names besides itself.
struct PrintSetup {
  std::string output_path;
  std::string page_url;
  std::string profile_path;
  int closed_port = 0;
};

/// The browser's arguments, in order: "--headless=new", "--disable-gpu",
/// "--no-pdf-header-footer"; the throwaway profile; every request sent to
/// a proxy at the closed port, loopback addresses included (the browser
/// would otherwise reach them directly); every host name and address
/// resolving to nothing; then "--print-to-pdf={output}" and the page's URL.
std::vector<std::string> print_arguments(const PrintSetup& setup);

}  // namespace qv
