/*
 * Builds the one top-level window with its WebKit view, then loads and shows it on request.
 * create_main_window makes the window with its size limits and a view bound to the caller's web
 * context and a new user content manager. It then applies the view settings and acceleration
 * policy, installs the navigation policy, and makes closing the window quit the GTK main loop.
 * show_main_window must be called after it to load the app page, focus the view and show
 * everything.
 */
#include "gtk/main_window.h"

#include <cstdlib>

#include "gtk/acceleration_rule.h"
#include "gtk/navigation_policy.h"
#include "gtk/shell_uris.h"
#include "gtk/startup_trace.h"
#include "gtk/window_geometry_rules.h"

namespace qv::shell {
namespace {

// Every setting here is turned off except console output, which goes to stdout.
void apply_safe_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_top_navigation_to_data_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The page's console lines ("[quirevale] …") end up beside the host's own.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

// Reads the environment through getenv, with an unset variable becoming nullopt. Anything the rule
// answers other than always maps to WebKit's NEVER policy, so no on-demand mode is ever chosen.
WebKitHardwareAccelerationPolicy acceleration_policy() {
  EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  return choose_acceleration(current_acceleration_facts(env)) == AccelerationPolicy::always
             ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
             : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace

MainWindow create_main_window(WebKitWebContext* context, bool automation) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(GTK_WINDOW(window), "Quirevale / 砚舟");
  gtk_window_set_default_size(GTK_WINDOW(window), preferred_width, preferred_height);
  // The struct is zero-initialised; the GDK_HINT_MIN_SIZE mask below tells GDK to read only the
  // two minimum fields.
  GdkGeometry limits{};
  limits.min_width = minimum_width;
  limits.min_height = minimum_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                            nullptr));
  // After this unref, `content` in the returned MainWindow stays valid only while the view holds
  // the manager.
  g_object_unref(content);  // the view keeps its own reference
  trace_startup("web-view-created");
  apply_safe_settings(view);
  // This reads the view's settings object again, the same one apply_safe_settings changed.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), acceleration_policy());
  install_navigation_policy(view, GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Destroying the window ends gtk_main, which ends the program's event loop.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  return MainWindow{GTK_WINDOW(window), view, content};
}

void show_main_window(const MainWindow& main) {
  trace_startup("load-requested");
  webkit_web_view_load_uri(main.view, app_page_uri().c_str());
  // Focus is requested before showing so the view gets keyboard input as soon as the window
  // appears.
  gtk_widget_grab_focus(GTK_WIDGET(main.view));
  gtk_widget_show_all(GTK_WIDGET(main.window));
}

}  // namespace qv::shell
