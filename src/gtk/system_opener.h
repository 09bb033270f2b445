#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "lib/result.h"

namespace qv::shell {

/// Hands an http, https or mailto address to the system's default handler.
/// Any other address is refused and nothing is started. Answers whether the
/// address was handed over; failures are logged, never shown.
bool open_with_system(GtkWindow* parent, const std::string& uri);

/// Like open_with_system, but answers the failure message for the caller to
/// show.
Outcome open_web_address(GtkWindow* parent, const std::string& uri);

/// Opens an existing regular file or folder, named by its absolute path,
/// with its default application.
Outcome open_local_path(GtkWindow* parent, const std::string& path);

/// Shows an existing file or folder in the file manager (selected there
/// when the file manager offers org.freedesktop.FileManager1, otherwise its
/// parent folder is opened), then answers whether it could.
void reveal_local_path(GtkWindow* parent, const std::string& path, std::function<void(Outcome)> answer);

}  // namespace qv::shell
