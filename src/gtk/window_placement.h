#pragma once
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "gtk/window_geometry_rules.h"

namespace qv::shell {

/// The window's size, place and maximised state across runs. Built before
/// the window shows: it opens the window where it was last closed, kept
/// inside the monitor it is on, or at a size that fits the work area on a
/// first run; then it follows the window until `save`.
///
/// Each window process keeps its own copy while it runs and writes it whole
/// (a safe save) when it closes, so two windows side by side never mix
/// their records: the last one closed is what the next run opens with.
class WindowPlacement {
 public:
  /// `file` holds the geometry; without one nothing is read or written and
  /// the window opens as on a first run (automated runs, which must not
  /// depend on an earlier one).
  WindowPlacement(GtkWindow* window, std::optional<std::string> file);
  WindowPlacement(const WindowPlacement&) = delete;
  WindowPlacement& operator=(const WindowPlacement&) = delete;

  /// Writes the last geometry the window had; a failure is one diagnostic
  /// line on standard error.
  void save() const;

 private:
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);

  GtkWindow* window_;
  std::optional<std::string> file_;
  WindowGeometry current_;
  bool known_ = false;
};

}  // namespace qv::shell
