#include "gtk/window_placement.h"

#include <algorithm>
#include <iostream>
#include <variant>
#include <vector>

#include "services/files/atomic_write.h"
#include "services/files/read_text_file.h"

namespace qv::shell {
namespace {

// Window states in which the window's size is not the one to remember.
constexpr int managed_states = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED;

struct Monitors {
  std::vector<ScreenRect> work_areas;
  std::size_t primary = 0;
};

Monitors monitors_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  Monitors found;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    if (monitor == primary) found.primary = found.work_areas.size();
    found.work_areas.push_back(ScreenRect{area.x, area.y, area.width, area.height});
  }
  // Some displays report no monitor until later: a screen of the usual size.
  if (found.work_areas.empty()) found.work_areas.push_back(ScreenRect{0, 0, preferred_width, preferred_height + 60});
  return found;
}

std::optional<WindowGeometry> read_geometry(const std::optional<std::string>& file) {
  if (!file) return std::nullopt;
  auto text = read_text_file(*file);
  if (std::holds_alternative<Failure>(text)) return std::nullopt;
  return parse_geometry(std::get<std::string>(text));
}

}  // namespace

WindowPlacement::WindowPlacement(GtkWindow* window, std::optional<std::string> file)
    : window_(window), file_(std::move(file)) {
  Monitors monitors = monitors_of(window);
  auto remembered = read_geometry(file_);
  ScreenRect rect;
  if (remembered) {
    rect = remembered_rect(remembered->normal, monitors.work_areas, monitors.primary);
    current_ = *remembered;
    known_ = true;
  } else {
    rect = first_run_rect(monitors.work_areas[monitors.primary]);
  }
  // A work area smaller than the least size lowers the least size with it.
  GdkGeometry limits{};
  limits.min_width = std::min(minimum_width, rect.width);
  limits.min_height = std::min(minimum_height, rect.height);
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_default_size(window, rect.width, rect.height);
  // Where the window system lets a program place its windows (X11); others
  // choose the place themselves.
  gtk_window_move(window, rect.x, rect.y);
  if (remembered && remembered->maximized) gtk_window_maximize(window);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
}

gboolean WindowPlacement::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
  auto* placement = static_cast<WindowPlacement*>(self);
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (surface && (gdk_window_get_state(surface) & managed_states) != 0) return FALSE;
  ScreenRect& normal = placement->current_.normal;
  gtk_window_get_size(placement->window_, &normal.width, &normal.height);
  gtk_window_get_position(placement->window_, &normal.x, &normal.y);
  placement->known_ = true;
  return FALSE;
}

gboolean WindowPlacement::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* placement = static_cast<WindowPlacement*>(self);
  // A fullscreen window keeps what it was before it went full screen.
  if ((event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0)
    placement->current_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

void WindowPlacement::save() const {
  if (!file_ || !known_) return;
  auto written = write_file_atomically(*file_, geometry_text(current_));
  if (auto* failure = std::get_if<Failure>(&written))
    std::cerr << "[quirevale] 无法保存窗口位置：" << failure->message << std::endl;
}

}  // namespace qv::shell
