/*
 * Drop rules of the desktop shell. local_paths_from_uri_list turns a text/uri-list payload into
 * local file paths in list order. shell_takes_drag decides, from where a drag starts and which
 * types it offers, whether the shell handles it. The desktop URI helpers turn file addresses into
 * paths. Each test runs a table of cases through one function and prints the case name when a
 * comparison fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk/file_drop_rules.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

using Paths = std::vector<std::string>;

TEST(FileDropRules, ReadsTheLocalPathsOfAUriListInItsOrder) {
  struct Case {
    std::string name;
    std::string list;
    Paths paths;
  } cases[] = {
      {"several files, pictures or not", "file:///home/u/b.png\r\nfile:///home/u/notes.txt\r\nfile:///home/u/a.JPG\r\n",
       {"/home/u/b.png", "/home/u/notes.txt", "/home/u/a.JPG"}},
      {"one file without a line end", "file:///tmp/x.png", {"/tmp/x.png"}},
      {"LF line ends", "file:///a.png\nfile:///b.gif\n", {"/a.png", "/b.gif"}},
      {"escaped space", "file:///home/u/My%20Pictures/a%20b.png\r\n", {"/home/u/My Pictures/a b.png"}},
      {"escaped UTF-8", "file:///home/u/%E5%9B%BE%E7%89%87/%E7%8C%AB.png\r\n", {"/home/u/图片/猫.png"}},
      {"unescaped UTF-8 as some sources send it", "file:///home/u/图片.png\r\n", {"/home/u/图片.png"}},
      {"escaped percent and hash", "file:///tmp/50%25%23.png\r\n", {"/tmp/50%#.png"}},
      {"comment lines", "# dropped from the file manager\r\nfile:///a.png\r\n#file:///b.png\r\n", {"/a.png"}},
      {"blank lines and surrounding blanks", "\r\n  file:///a.png  \r\n\r\n", {"/a.png"}},
      {"localhost is this machine", "file://localhost/srv/a.png\r\nfile://LOCALHOST/srv/b.png\r\n",
       {"/srv/a.png", "/srv/b.png"}},
      {"upper-case scheme", "FILE:///a.png\r\n", {"/a.png"}},
      {"a remote host is refused", "file://server/share/a.png\r\nfile:///ok.png\r\n", {"/ok.png"}},
      {"other schemes are skipped",
       "https://example.com/a.png\r\nsmb://server/a.png\r\ntrash:///a.png\r\nfile:///ok.png\r\n", {"/ok.png"}},
      {"not an address at all", "/home/u/a.png\r\nfile:/a.png\r\nfile:a.png\r\n", {}},
      {"broken escapes are skipped", "file:///a%2.png\r\nfile:///a%zz.png\r\nfile:///a%00.png\r\nfile:///ok.png",
       {"/ok.png"}},
      {"a trailing NUL byte", std::string("file:///a.png\r\n\0", 16), {"/a.png"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(local_paths_from_uri_list(c.list), c.paths) << c.name;
}

// Only drags that begin outside the view can be taken. A uri-list is refused when it comes
// together with a browser's text/x-moz-url and text/html, but taken alongside a file manager's
// types. A drag that starts in the page is refused even when it offers a uri-list.
TEST(FileDropRules, TakesOnlyFilesDraggedInFromOutsideTheView) {
  struct Case {
    std::string name;
    bool starts_in_view;
    std::vector<std::string> types;
    bool taken;
  } cases[] = {
      {"files from a file manager", false, {"text/uri-list", "x-special/gnome-copied-files", "UTF8_STRING"}, true},
      {"a bare uri-list", false, {"text/uri-list"}, true},
      {"a link or picture dragged from a browser", false, {"text/x-moz-url", "text/uri-list", "text/html"}, false},
      {"text from another program", false, {"UTF8_STRING", "text/plain", "TEXT"}, false},
      {"text moved inside the page", true, {"text/html", "text/plain"}, false},
      {"a picture dragged inside the page", true, {"text/uri-list", "text/plain"}, false},
      {"nothing offered", false, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_takes_drag(c.starts_in_view, c.types), c.taken) << c.name;
}

TEST(ShellUris, DesktopFileAddressesBecomeLocalPaths) {
  EXPECT_EQ(local_path_from_desktop_uri("file:///home/a%20b/x.png"), "/home/a b/x.png");
  EXPECT_EQ(local_path_from_desktop_uri("file:///x.png?size=2#top"), "/x.png");
  EXPECT_EQ(local_path_from_desktop_uri("quirevale-file:///x.png"), std::nullopt);
  EXPECT_EQ(local_path_from_desktop_uri("file://"), std::nullopt);
  // And the page's own file scheme is still its own.
  EXPECT_EQ(local_path_from_file_uri("file:///x.png"), std::nullopt);
}

}  // namespace
}  // namespace qv::shell
