#pragma once
#include <webkit2/webkit2.h>

#include <atomic>

namespace qv::shell {

/// When the page's web process crashes or is killed while the window stays,
/// loads the app page again and sets `recovered`, which the page takes once
/// to restore its unsaved edits at once. An ending the program asked for
/// (the view being torn down) is left alone. `recovered` must outlive the
/// view.
void reload_page_after_crash(WebKitWebView* view, std::atomic<bool>& recovered);

}  // namespace qv::shell
