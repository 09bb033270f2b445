#include "gtk/desktop_trash.h"

#include <gio/gio.h>

#include <string_view>

#include "gtk/gobject_ref.h"

namespace qv::shell {
namespace {

std::string display_name(const std::string& path) {
  g_autofree char* name = g_path_get_basename(path.c_str());
  g_autofree char* shown = g_filename_display_name(name);
  return shown;
}

Failure refusal(const std::string& path, std::string_view why) {
  return Failure{"无法将「" + display_name(path) + "」移到回收站：" + std::string(why)};
}

// The page names pictures by a path it has checked to lie inside an asset
// folder; "." and ".." parts would let such a check be fooled.
bool is_plain_absolute(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return path.back() != '/';
}

}  // namespace

Outcome move_to_trash(const std::string& path) {
  if (!is_plain_absolute(path)) return refusal(path, "需要不含 . 或 .. 的绝对路径");
  GRef<GFile> file = GRef<GFile>::adopt(g_file_new_for_path(path.c_str()));
  // The link itself, never what it points to: a link inside the asset folder
  // must not reach a file elsewhere.
  switch (g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr)) {
    case G_FILE_TYPE_REGULAR:
      break;
    case G_FILE_TYPE_UNKNOWN:
      return refusal(path, "文件不存在");
    case G_FILE_TYPE_DIRECTORY:
      return refusal(path, "这是文件夹，只能移动普通文件");
    case G_FILE_TYPE_SYMBOLIC_LINK:
      return refusal(path, "这是符号链接，只能移动普通文件");
    default:
      return refusal(path, "不是普通文件");
  }
  g_autoptr(GError) error = nullptr;
  if (g_file_trash(file.get(), nullptr, &error)) return Done{};
  // No fallback to deleting: a picture the user cannot get back is worse
  // than one left in the folder.
  return refusal(path, std::string(error ? error->message : "回收站不可用") + "。文件保留在原处");
}

}  // namespace qv::shell
