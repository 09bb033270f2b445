#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gtk/shell_service_rules.h"

namespace qv::shell {

struct PickerRequest {
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

/// The chosen path, or nothing when the user cancelled.
using PickedPath = std::function<void(std::optional<std::string>)>;

// The pickers are the toolkit's native file choosers, modal to `parent` and
// answered asynchronously: the window's event loop keeps serving the page
// while one is open. Each answers exactly once.

/// One existing local file.
void show_open_picker(GtkWindow* parent, const PickerRequest& request, PickedPath answer);

/// A file to write; the chooser asks before an existing file is replaced.
void show_save_picker(GtkWindow* parent, const PickerRequest& request, PickedPath answer);

/// One existing local folder (filters are ignored).
void show_folder_picker(GtkWindow* parent, const PickerRequest& request, PickedPath answer);

}  // namespace qv::shell
