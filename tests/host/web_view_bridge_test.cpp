// The bridge transport on a real web view: what a document of another
// origin gets from the command handler, and how host events reach the page.
// Needs a display; scripts/e2e.sh runs it under Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "commands/bind_commands.h"
#include "gtk/bridge_transport.h"
#include "gtk/gobject_ref.h"
#include "lib/app_state.h"
#include "lib/dispatcher.h"
#include "support/temp_dir.h"
#include "support/web_view_page.h"

namespace qv::shell {
namespace {

using namespace std::chrono_literals;

using test::run_loop_until;

// One web view with the real transport, dispatcher and command table.
class BridgedView {
 public:
  // Members are built in declaration order. The temp dir exists before AppState uses its path, and
  // the content manager exists before the view is created with it and before the transport takes
  // both. The dispatcher comes last because it needs the table, the state, the transport and the
  // pool.
  BridgedView()
      : state_(dir_.path(), std::nullopt, dir_ / "data"), table_(make_bound_command_table()),
        window_(gtk_offscreen_window_new()),
        content_(GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())),
        view_(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_.get(), nullptr))),
        transport_(view_, content_.get()),
        dispatcher_(table_, CommandContext{state_, transport_}, pool_, [](std::function<void()> reply) {
          // The reply is moved to the heap so it outlives this lambda. The idle source owns it and
          // runs it on the GTK main loop, and the destroy function given below deletes it.
          auto* job = new std::function<void()>(std::move(reply));
          g_idle_add_full(
              G_PRIORITY_DEFAULT,
              [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                // Returning G_SOURCE_REMOVE runs each reply once. Removing the source then calls
                // the destroy function that frees the job.
                return G_SOURCE_REMOVE;
              },
              job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        }) {
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    // The transport is attached only after the dispatcher is fully built and the view is shown, so
    // no page message can reach a half-built dispatcher.
    transport_.attach(dispatcher_);
  }
  ~BridgedView() {
    // Waits for queued pool work before the window goes, so commands still running finish before
    // the members they were given are torn down.
    pool_.wait_idle();
    // Destroying the window also destroys the web view it contains.
    gtk_widget_destroy(window_);
  }

  void load(const std::string& html, const std::string& base_uri) { test::load_page(view_, html, base_uri); }

  /// Runs an async function body in the page and answers its result as JSON text.
  std::string evaluate(const std::string& body) { return test::evaluate_in_page(view_, body); }

  BridgeTransport& transport() { return transport_; }
  const test::TempDir& dir() const { return dir_; }

 private:
  test::TempDir dir_;
  AppState state_;
  CommandTable table_;
  TaskPool pool_;
  GtkWidget* window_;
  GRef<WebKitUserContentManager> content_;
  WebKitWebView* view_;
  BridgeTransport transport_;
  Dispatcher dispatcher_;
};

// Values that crossed into the page and back keep their content, not
// necessarily their key order.
using unordered_json = nlohmann::json;
// nlohmann::json keeps object keys sorted, so equality compares content regardless of the order
// the page produced.
unordered_json unordered(const std::string& text) { return unordered_json::parse(text); }

// What the page module does: post {cmd, args} and read the JSON text reply.
std::string call_script(const std::string& cmd, const std::string& args_json) {
  // cmd is spliced inside single quotes and args as raw JSON. Callers must therefore pass plain
  // command names and valid JSON text. The handler's reply is JSON text, which is parsed back
  // before returning.
  return "const reply = await window.webkit.messageHandlers.quirevale.postMessage({cmd: '" + cmd +
         "', args: " + args_json + "}); return JSON.parse(reply);";
}

TEST(WebViewBridge, AnswersTheAppOrigin) {
  BridgedView bridged;
  std::string file = bridged.dir() / "a.md";
  bridged.load("<p>app</p>", "quirevale://app/index.html");
  // Writes then reads the same path with non-ASCII content. Write must answer a null value, and
  // read must return the exact text.
  auto reply = unordered(bridged.evaluate(call_script("write_file", json{{"path", file}, {"content", "好"}}.dump())));
  EXPECT_EQ(reply, (unordered_json{{"ok", true}, {"value", nullptr}}));
  reply = unordered(bridged.evaluate(call_script("read_file", json{{"path", file}}.dump())));
  EXPECT_EQ(reply, (unordered_json{{"ok", true}, {"value", "好"}}));
}

TEST(WebViewBridge, RefusesDocumentsOfAnyOtherOrigin) {
  // Each origin gets a fresh BridgedView and temp dir, so nothing from one load leaks into the
  // next.
  for (std::string origin : {"https://evil.example/", "quirevale://app.evil/index.html",
                             "quirevale-file:///tmp/page.html", "about:blank"}) {
    BridgedView bridged;
    std::string marker = bridged.dir() / "reached.txt";
    bridged.load("<p>foreign</p>", origin);
    json reply =
        json::parse(bridged.evaluate(call_script("write_file", json{{"path", marker}, {"content", "x"}}.dump())));
    EXPECT_EQ(reply["ok"], false) << origin;
    EXPECT_NE(reply["error"].get<std::string>().find("只有应用自身的页面可以调用宿主命令"), std::string::npos);
    // The marker's absence shows the command never ran, not only that the reply said it failed.
    EXPECT_FALSE(std::filesystem::exists(marker)) << origin;
  }
}

TEST(WebViewBridge, EventPayloadArrivesAsDataFromAnyThread) {
  BridgedView bridged;
  bridged.load("<script>window.__seen = []; window.__quirevale = {emit(name, payload) {"
               " window.__seen.push([name, payload]); }};</script>",
               "quirevale://app/index.html");
  // The path mixes quotes, closing script tags, U+2028/U+2029 and a template literal. An emit that
  // pasted the payload into script source would set __pwned or break the script; it must arrive as
  // plain data.
  json hostile{{"path", "\"); window.__pwned = 1; (\"</script><script>window.__pwned = 2</script>\u2028\u2029`${1}`"},
               {"hash", "ab"}};
  // Emitting from a worker thread checks that the transport reaches the page from off the main
  // thread.
  std::thread worker([&] { bridged.transport().emit("file-changed", hostile); });
  worker.join();
  bridged.transport().emit("render-cache-changed", json{{"entries", 3}, {"bytes", 4096}});
  // Delivery is asynchronous, so the loop is pumped until both events have arrived before
  // comparing.
  ASSERT_TRUE(run_loop_until([&] { return bridged.evaluate("return window.__seen.length;") == "2"; }));
  auto seen = unordered(bridged.evaluate("return window.__seen;"));
  EXPECT_EQ(seen, unordered(json::array({json::array({"file-changed", hostile}),
                                         json::array({"render-cache-changed", {{"entries", 3}, {"bytes", 4096}}})})
                                .dump()));
  EXPECT_EQ(bridged.evaluate("return window.__pwned === undefined;"), "true");
}

TEST(WebViewBridge, ForeignDocumentsGetNoEvents) {
  BridgedView bridged;
  bridged.load("<script>window.__seen = []; window.__quirevale = {emit(n, p) { window.__seen.push(n); }};</script>",
               "https://evil.example/");
  bridged.transport().emit("file-changed", json{{"path", "/secret.md"}, {"hash", "x"}});
  // The emit hop runs on the next turns of the loop; give it a few.
  run_loop_until([] { return false; }, 1s);
  EXPECT_EQ(bridged.evaluate("return window.__seen.length;"), "0");
}

}  // namespace
}  // namespace qv::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Without a display gtk_init_check returns false instead of aborting, so the program prints a
  // hint and exits with status 1.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "web_view_bridge_test needs a display (run it under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
