#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qv::shell {

/// Keeps the view on the app's own page: every navigation elsewhere (in the
/// main frame or a frame, including other paths of the app's scheme) is
/// refused; when the user clicked a link to an
/// http, https or mailto address, that address goes to the system opener.
/// No new windows are ever created.
void install_navigation_policy(WebKitWebView* view, GtkWindow* window);

}  // namespace qv::shell
