#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk/gobject_ref.h"
#include "lib/event_sink.h"

namespace qv::shell {

/// Takes files dragged onto the web view from the desktop away from the
/// page and announces them as the event "file-drop"
/// {paths: [...], position: {x, y}}: every local path of the drop in its
/// order, pictures or not, and the drop point in device pixels of the view.
/// The page never sees such a drag as a DOM drop, so a file is neither
/// inserted twice, nor navigated to, nor typed in as its path. Every other
/// drag (moving text inside the page, text or links from other programs)
/// is left to the web view (`shell_takes_drag`). A drop that names no local
/// file announces nothing.
class FileDrops {
 public:
  FileDrops(WebKitWebView* view, EventSink& events);
  ~FileDrops();
  FileDrops(const FileDrops&) = delete;
  FileDrops& operator=(const FileDrops&) = delete;

 private:
  static gboolean on_motion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void on_leave(GtkWidget*, GdkDragContext* drag, guint time, gpointer self);
  static gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void on_data(GtkWidget*, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data, guint info,
                      guint time, gpointer self);
  bool takes(GdkDragContext* drag) const;
  void finish_drop(GdkDragContext* drag, GtkSelectionData* data, guint time);

  GRef<WebKitWebView> view_;
  EventSink& events_;
  GRef<GdkDragContext> dropping_;  // the taken drop whose uri-list is on its way
  int drop_x_ = 0;                 // where it landed, in device pixels
  int drop_y_ = 0;
  gulong handlers_[4] = {};
};

}  // namespace qv::shell
