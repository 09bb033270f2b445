#include "gtk/system_opener.h"

#include <iostream>

#include "gtk/shell_uris.h"

namespace qv::shell {

bool open_with_system(GtkWindow* parent, const std::string& uri) {
  if (!is_system_openable_uri(uri)) {
    std::cerr << "[quirevale] 拒绝用系统程序打开：" << uri << std::endl;
    return false;
  }
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &error)) {
    std::cerr << "[quirevale] 无法用系统程序打开 " << uri << "：" << (error ? error->message : "未知错误") << std::endl;
    g_clear_error(&error);
    return false;
  }
  return true;
}

}  // namespace qv::shell
