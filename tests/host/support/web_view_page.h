#pragma once
// Helpers for the test programs that need a display: turning the GTK loop
// until something happened, and loading and asking a real web view's page.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace qv::test {

/// Turns the default main context until `done` holds; false when `limit`
/// passed first (a hang, not a measurement).
inline bool run_loop_until(const std::function<bool()>& done,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// Shows `html` in the view as a document of `base_uri` and waits for it.
inline void load_page(WebKitWebView* view, const std::string& html, const std::string& base_uri) {
  bool finished = false;
  gulong id = g_signal_connect(view, "load-changed",
                               G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                 if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                               }),
                               &finished);
  webkit_web_view_load_html(view, html.c_str(), base_uri.c_str());
  EXPECT_TRUE(run_loop_until([&] { return finished; }));
  g_signal_handler_disconnect(view, id);
}

/// Runs an async function body in the page and answers its result as JSON text.
inline std::string evaluate_in_page(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string json;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          char* text = jsc_value_to_json(value, 0);
          out->json = text ? text : "undefined";
          g_free(text);
          g_object_unref(value);
        } else {
          out->json = std::string("script error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        }
        out->done = true;
      },
      &outcome);
  EXPECT_TRUE(run_loop_until([&] { return outcome.done; }));
  return outcome.json;
}

}  // namespace qv::test
