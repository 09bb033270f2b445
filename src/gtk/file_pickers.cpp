/*
 * Shows a native GTK file chooser for opening, saving or folder picking, and answers through a
 * callback. show_picker creates and sets up the chooser, then stores it with the callback in a
 * heap-allocated PendingPicker that is tied to the "response" signal. on_response reads the
 * filename only on accept, frees the chooser reference and the PendingPicker, and then calls the
 * callback once with the path or with nothing.
 */
#include "gtk/file_pickers.h"

namespace qv::shell {
namespace {

// Holds the reference returned by gtk_file_chooser_native_new together with the caller's callback
// until the response comes; on_response releases both.
struct PendingPicker {
  GtkFileChooserNative* chooser;
  PickedPath answer;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating; the chooser sinks it
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    // Records whether any extension gave a pattern, because a filter with none would match
    // nothing.
    bool any = false;
    for (const auto& extension : filter.extensions) {
      // Extensions for which extension_pattern yields nothing are skipped silently.
      if (auto pattern = extension_pattern(extension)) {
        gtk_file_filter_add_pattern(gtk_filter, pattern->c_str());
        any = true;
      }
    }
    if (!any) {
      // The filter was never handed to the chooser, so nothing else sinks it. Sinking it here and
      // then dropping that reference frees it.
      g_object_ref_sink(gtk_filter);
      g_object_unref(gtk_filter);
      continue;
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

bool is_directory(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

void place_start(GtkFileChooser* chooser, GtkFileChooserAction action, const std::optional<std::string>& path) {
  if (!path) return;
  // The directory test is passed in so that split_default_path can tell a folder path from a file
  // path.
  PickerStart start = split_default_path(*path, is_directory(*path));
  // The starting folder is set only if it exists as a directory; otherwise the chooser keeps its
  // own default.
  if (start.folder && is_directory(*start.folder)) gtk_file_chooser_set_current_folder(chooser, start.folder->c_str());
  if (!start.name) return;
  // Save prefills only the name. Open preselects the path only when it is an existing regular
  // file. Folder picking uses only the starting folder.
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_current_name(chooser, start.name->c_str());
  } else if (action == GTK_FILE_CHOOSER_ACTION_OPEN && g_file_test(path->c_str(), G_FILE_TEST_IS_REGULAR)) {
    gtk_file_chooser_set_filename(chooser, path->c_str());
  }
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingPicker*>(data);
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (filename) chosen = filename;
  }
  // The callback is moved out before pending is deleted, and it runs last. It can therefore open
  // another picker without touching freed state.
  PickedPath answer = std::move(pending->answer);
  g_object_unref(pending->chooser);
  delete pending;
  answer(std::move(chosen));
}

void show_picker(GtkWindow* parent, GtkFileChooserAction action, const char* accept_label,
                 const PickerRequest& request, PickedPath answer) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(request.title.c_str(), parent, action, accept_label, "取消");
  auto* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // Restricting the chooser to local files means that on accept, gtk_file_chooser_get_filename
  // returns a local filesystem path.
  gtk_file_chooser_set_local_only(file_chooser, TRUE);
  gtk_file_chooser_set_select_multiple(file_chooser, FALSE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  // Folder choosers get no filters.
  if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) add_filters(file_chooser, request.filters);
  place_start(file_chooser, action, request.default_path);
  auto* pending = new PendingPicker{chooser, std::move(answer)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void show_open_picker(GtkWindow* parent, const PickerRequest& request, PickedPath answer) {
  show_picker(parent, GTK_FILE_CHOOSER_ACTION_OPEN, "打开", request, std::move(answer));
}

void show_save_picker(GtkWindow* parent, const PickerRequest& request, PickedPath answer) {
  show_picker(parent, GTK_FILE_CHOOSER_ACTION_SAVE, "保存", request, std::move(answer));
}

void show_folder_picker(GtkWindow* parent, const PickerRequest& request, PickedPath answer) {
  show_picker(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "选择", request, std::move(answer));
}

}  // namespace qv::shell
