#include "gtk/navigation_policy.h"

#include <string>

#include "gtk/shell_uris.h"
#include "gtk/system_opener.h"

namespace qv::shell {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer window) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = webkit_uri_request_get_uri(request);
  std::string uri = target ? target : "";
  // Any other document, even an asset or an error page of the app's own
  // scheme, would replace the editor and its unsaved text.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_main_page_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // Only a user's own click may start another program; a script that sets
  // location.href to a web address is simply refused.
  if (webkit_navigation_action_is_user_gesture(action) && is_system_openable_uri(uri))
    open_with_system(GTK_WINDOW(window), uri);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void install_navigation_policy(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
}

}  // namespace qv::shell
