/*
 * Enables WebDriver automation on the web context. When a session starts, it gives the session the
 * application's name and version and makes it drive the existing view.
 */
#include "gtk/automation.h"

#include <cstdio>

#include "gtk/shell_services.h"

namespace qv::shell {
namespace {

// Every request of the session for a new web view gets the window's one view back.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quirevale");
  unsigned major = 0, minor = 0, micro = 0;
  // A version with fewer parts leaves the missing ones at 0: "2.5" gives 2.5.0.
  std::sscanf(app_version(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

void allow_automation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

}  // namespace qv::shell
