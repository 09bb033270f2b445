/*
 * Sets the default icon for every window. It prefers the icon theme's entry named app_identifier,
 * and otherwise loads the PNG sizes embedded as resources.
 */
#include "gtk/app_icon.h"

#include <gtk/gtk.h>

#include <string>

#include "lib/app_dirs.h"

namespace qv::shell {
namespace {

constexpr const char* embedded_sizes[] = {"32", "48", "128", "256"};

}  // namespace

void set_application_icon() {
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), app_identifier)) {
    gtk_window_set_default_icon_name(app_identifier);
    return;
  }
  GList* icons = nullptr;
  for (const char* size : embedded_sizes) {
    std::string resource = std::string("/top/brightfield/quirevale/icons/") + size + ".png";
    // A size whose resource fails to load is skipped without reporting the error.
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(resource.c_str(), nullptr)) icons = g_list_append(icons, icon);
  }
  if (icons) gtk_window_set_default_icon_list(icons);
  // The list and the pixbuf references it holds are released here, whether or not the list was
  // handed to GTK.
  g_list_free_full(icons, g_object_unref);
}

}  // namespace qv::shell
