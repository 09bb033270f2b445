#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace qv::shell {

/// Asks a warning-style question in a message box titled "Quirevale / 砚舟"
/// with the buttons "确定" (the default, so Return takes it) and "取消",
/// modal to `parent` and answered asynchronously. True only for "确定";
/// "取消", Escape and closing the box answer false. Answers exactly once.
void show_confirmation(GtkWindow* parent, const std::string& message, std::function<void(bool)> answer);

}  // namespace qv::shell
