#pragma once
#include <webkit2/webkit2.h>

namespace qv::shell {

/// Lets a WebDriver session (WebKitWebDriver) drive `view`, the window's own
/// web view. Only called when the program was started with --automation;
/// without it the context refuses automation altogether. The view must have
/// been created with "is-controlled-by-automation".
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace qv::shell
