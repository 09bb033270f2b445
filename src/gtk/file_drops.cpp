#include "gtk/file_drops.h"

#include <string>
#include <vector>

#include "gtk/file_drop_rules.h"

namespace qv::shell {
namespace {

std::vector<std::string> offered_types(GdkDragContext* drag) {
  std::vector<std::string> types;
  for (GList* item = gdk_drag_context_list_targets(drag); item; item = item->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(item->data));
    types.emplace_back(name ? name : "");
    g_free(name);
  }
  return types;
}

// The files are only read, never moved or linked: copy whenever the source
// allows it.
GdkDragAction reading_action(GdkDragContext* drag) {
  if (gdk_drag_context_get_actions(drag) & GDK_ACTION_COPY) return GDK_ACTION_COPY;
  return gdk_drag_context_get_suggested_action(drag);
}

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
  const guchar* bytes = gtk_selection_data_get_data(data);
  gint length = gtk_selection_data_get_length(data);
  if (!bytes || length <= 0) return {};
  return local_paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

}  // namespace

FileDrops::FileDrops(WebKitWebView* view, EventSink& events)
    : view_(GRef<WebKitWebView>::retain(view)), events_(events) {
  // The drag signals run their class handlers (the web view's own) last, so
  // these run first and can keep a taken drag from the web view: the
  // boolean signals stop at a handler that answers TRUE, the others are
  // stopped by name.
  handlers_[0] = g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), this);
  handlers_[1] = g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), this);
  handlers_[2] = g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), this);
  handlers_[3] = g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), this);
}

FileDrops::~FileDrops() {
  for (gulong handler : handlers_)
    if (handler && g_signal_handler_is_connected(view_.get(), handler))
      g_signal_handler_disconnect(view_.get(), handler);
}

bool FileDrops::takes(GdkDragContext* drag) const {
  GtkWidget* source = gtk_drag_get_source_widget(drag);
  return shell_takes_drag(source == GTK_WIDGET(view_.get()), offered_types(drag));
}

gboolean FileDrops::on_motion(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer self) {
  if (!static_cast<FileDrops*>(self)->takes(drag)) return FALSE;
  gdk_drag_status(drag, reading_action(drag), time);
  return TRUE;
}

void FileDrops::on_leave(GtkWidget* widget, GdkDragContext* drag, guint, gpointer self) {
  if (static_cast<FileDrops*>(self)->takes(drag)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean FileDrops::on_drop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  if (!drops->takes(drag)) return FALSE;
  // The page measures in CSS pixels times its device pixel ratio.
  int scale = gtk_widget_get_scale_factor(widget);
  drops->drop_x_ = x * scale;
  drops->drop_y_ = y * scale;
  drops->dropping_ = GRef<GdkDragContext>::retain(drag);
  gtk_drag_get_data(widget, drag, gdk_atom_intern_static_string(uri_list_type.data()), time);
  return TRUE;
}

void FileDrops::on_data(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                        guint time, gpointer self) {
  auto* drops = static_cast<FileDrops*>(self);
  // Data the web view asked for itself goes on to it.
  if (!drops->dropping_ || drops->dropping_.get() != drag) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  drops->finish_drop(drag, data, time);
}

void FileDrops::finish_drop(GdkDragContext* drag, GtkSelectionData* data, guint time) {
  GRef<GdkDragContext> keep = std::move(dropping_);
  std::vector<std::string> paths = dropped_paths(data);
  gtk_drag_finish(drag, paths.empty() ? FALSE : TRUE, FALSE, time);
  if (paths.empty()) return;
  events_.emit("file-drop", json{{"paths", paths}, {"position", {{"x", drop_x_}, {"y", drop_y_}}}});
}

}  // namespace qv::shell
