#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qv::shell {

/// The one window, "main": title "Quirevale / 砚舟", 1280×840 at start
/// (the program's `WindowPlacement` then fits it to the screen), never
/// smaller than 720×480, holding the web view that shows the page.
struct MainWindow {
  GtkWindow* window;
  WebKitWebView* view;
  WebKitUserContentManager* content;
};

/// Builds the window and its web view in `context` (schemes already
/// registered). With `automation` the view accepts a WebDriver session.
MainWindow create_main_window(WebKitWebContext* context, bool automation);

/// Loads the app page (quirevale://app/index.html) and shows the window.
void show_main_window(const MainWindow& main);

}  // namespace qv::shell
