// The window's pictures on a real display: the clipboard picture service,
// and real drags and drops (XDND) onto a web view, moved by XTest pointer
// events: files from another window reach the page as the event "file-drop",
// while links, text from other programs and the page's own drags stay the
// page's. Runs at scale 2, so the drop point must arrive in device pixels.
// Needs a display; scripts/e2e.sh runs it under Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gtk/bridge_transport.h"
#include "gtk/file_drops.h"
#include "gtk/gobject_ref.h"
#include "gtk/shell_services.h"
#include "support/temp_dir.h"
#include "support/web_view_page.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace qv::shell {
namespace {

using namespace std::chrono_literals;
using test::run_loop_until;
using unordered_json = nlohmann::json;

class IgnoredEvents : public EventSink {
 public:
  void emit(const std::string&, const json&) override {}
};

// ---- The clipboard picture -------------------------------------------------

// A 3×2 picture whose every pixel differs, so a mix-up of rows, columns or
// channels shows.
GRef<GdkPixbuf> known_picture() {
  auto picture = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 2));
  guchar* pixels = gdk_pixbuf_get_pixels(picture.get());
  int stride = gdk_pixbuf_get_rowstride(picture.get());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      guchar* pixel = pixels + y * stride + x * 4;
      pixel[0] = static_cast<guchar>(40 * x + 10);
      pixel[1] = static_cast<guchar>(100 * y + 20);
      pixel[2] = static_cast<guchar>(200 - 30 * x - 50 * y);
      pixel[3] = 255;
    }
  return picture;
}

std::vector<guchar> rgba_of(GdkPixbuf* picture) {
  std::vector<guchar> rgba;
  int channels = gdk_pixbuf_get_n_channels(picture);
  const guchar* pixels = gdk_pixbuf_read_pixels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(picture); ++x) {
      const guchar* pixel = pixels + y * gdk_pixbuf_get_rowstride(picture) + x * channels;
      rgba.insert(rgba.end(), {pixel[0], pixel[1], pixel[2], channels == 4 ? pixel[3] : guchar(255)});
    }
  return rgba;
}

// The PNG bytes the page would decode, read back into a picture.
GRef<GdkPixbuf> picture_from_base64_png(const std::string& base64) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(base64.c_str(), &size);
  EXPECT_GT(size, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "\x89PNG");
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  EXPECT_TRUE(gdk_pixbuf_loader_write(loader, bytes, size, nullptr));
  EXPECT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  g_free(bytes);
  auto picture = GRef<GdkPixbuf>::retain(gdk_pixbuf_loader_get_pixbuf(loader));
  g_object_unref(loader);
  return picture;
}

class ClipboardServices {
 public:
  ClipboardServices()
      : window_(gtk_offscreen_window_new()),
        view_(WEBKIT_WEB_VIEW(webkit_web_view_new())),
        services_(GTK_WINDOW(window_), view_, events_) {
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }
  ~ClipboardServices() { gtk_widget_destroy(window_); }

  CommandResult read_clipboard_image() {
    std::optional<CommandResult> answer;
    services_.call("read_clipboard_image", json::object(), [&](const CommandResult& result) { answer = result; });
    EXPECT_TRUE(run_loop_until([&] { return answer.has_value(); }));
    return answer.value_or(CommandResult::failure("no answer"));
  }

 private:
  IgnoredEvents events_;
  GtkWidget* window_;
  WebKitWebView* view_;
  ShellServices services_;
};

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

TEST(ClipboardPicture, AnswersThePictureOnTheClipboardAsBase64Png) {
  ClipboardServices services;
  auto picture = known_picture();
  gtk_clipboard_set_image(clipboard(), picture.get());
  CommandResult answer = services.read_clipboard_image();
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_TRUE(answer.value().is_string());
  auto read = picture_from_base64_png(answer.value().get<std::string>());
  ASSERT_TRUE(read);
  EXPECT_EQ(gdk_pixbuf_get_width(read.get()), 3);
  EXPECT_EQ(gdk_pixbuf_get_height(read.get()), 2);
  EXPECT_EQ(rgba_of(read.get()), rgba_of(picture.get()));
}

TEST(ClipboardPicture, ReadsAPictureOwnedByAnotherProgram) {
  ClipboardServices services;
  test::TempDir dir;
  std::string png = dir / "copied.png";
  auto picture = known_picture();
  ASSERT_TRUE(gdk_pixbuf_save(picture.get(), png.c_str(), "png", nullptr, nullptr));
  gtk_clipboard_set_text(clipboard(), "ours until xclip takes it", -1);
  // xclip takes the selection and serves it until another owner takes it.
  std::string command = "xclip -selection clipboard -t image/png -i " + png;
  ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, nullptr));
  std::optional<CommandResult> answer;
  ASSERT_TRUE(run_loop_until([&] {
    answer = services.read_clipboard_image();
    return answer->ok();
  })) << answer->error();
  auto read = picture_from_base64_png(answer->value().get<std::string>());
  ASSERT_TRUE(read);
  EXPECT_EQ(rgba_of(read.get()), rgba_of(picture.get()));
  gtk_clipboard_set_text(clipboard(), "", 0);  // lets xclip go
}

TEST(ClipboardPicture, FailsWhenTheClipboardHoldsOnlyText) {
  ClipboardServices services;
  gtk_clipboard_set_text(clipboard(), "只有文字", -1);
  CommandResult answer = services.read_clipboard_image();
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "剪贴板里没有图片");
}

// ---- Files dropped from outside the view -----------------------------------

// What the page records: the host's events, and every DOM drag event it sees.
constexpr const char* listening_page = R"(<!doctype html>
<body style="margin:0;height:100vh"><script>
window.__events = []; window.__dom = [];
window.__quirevale = {emit(name, payload) { window.__events.push([name, payload]); }};
for (const type of ['dragenter', 'dragover', 'drop'])
  document.addEventListener(type, (event) => { window.__dom.push(type); event.preventDefault(); }, true);
</script></body>)";

struct DragOffer {
  std::map<std::string, std::string> data;  // type → what the source hands over
};

// The app window (a web view with the real transport and FileDrops) and,
// beside it, a small window that drags whatever it is told to offer.
class DropScene {
 public:
  explicit DropScene(const std::string& page = listening_page)
      : target_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
        content_(GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())),
        view_(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_.get(), nullptr))),
        transport_(view_, content_.get()),
        source_window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
        source_(gtk_event_box_new()) {
    gtk_window_move(GTK_WINDOW(target_), 0, 0);
    gtk_window_set_default_size(GTK_WINDOW(target_), 240, 180);
    gtk_container_add(GTK_CONTAINER(target_), GTK_WIDGET(view_));
    // Connected before FileDrops, so it sees every motion, taken or not.
    g_signal_connect(view_, "drag-motion", G_CALLBACK(on_target_motion), this);
    // Drags the page starts itself.
    g_signal_connect(view_, "drag-begin", G_CALLBACK(on_drag_begin), this);
    g_signal_connect(view_, "drag-end", G_CALLBACK(on_drag_end), this);
    drops_.emplace(view_, transport_);

    gtk_window_move(GTK_WINDOW(source_window_), 300, 40);
    gtk_window_set_default_size(GTK_WINDOW(source_window_), 60, 60);
    gtk_container_add(GTK_CONTAINER(source_window_), source_);
    g_signal_connect(source_, "drag-begin", G_CALLBACK(on_drag_begin), this);
    g_signal_connect(source_, "drag-data-get", G_CALLBACK(on_drag_data_get), this);
    g_signal_connect(source_, "drag-end", G_CALLBACK(on_drag_end), this);
    // A refused drop ends at once instead of after the icon slid back.
    g_signal_connect(source_, "drag-failed",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult) { return TRUE; }), nullptr);

    gtk_widget_show_all(target_);
    gtk_widget_show_all(source_window_);
    EXPECT_TRUE(run_loop_until(
        [&] { return gtk_widget_get_mapped(source_) && gtk_widget_get_mapped(GTK_WIDGET(view_)); }));
    test::load_page(view_, page, "quirevale://app/index.html");
  }
  ~DropScene() {
    if (pressed_) press(false);  // a failed drag must not hold the button for the next one
    drops_.reset();
    gtk_widget_destroy(source_window_);
    gtk_widget_destroy(target_);
  }

  /// Drags `offer` from the source window and drops it at (x, y) of the
  /// view, in the view's own (logical) coordinates.
  void drag_and_drop(const DragOffer& offer, int x, int y) {
    offer_ = offer;
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    for (const auto& [type, _] : offer.data) gtk_target_list_add(targets, gdk_atom_intern(type.c_str(), FALSE), 0, 0);
    gtk_drag_source_set(source_, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(source_, targets);
    gtk_target_list_unref(targets);

    auto [source_x, source_y] = screen_point(source_, 30, 30);
    start_drag(source_x, source_y);
    drop_on_view(source_x, source_y, x, y);
  }

  /// Presses at (from_x, from_y) of the view, drags to (to_x, to_y) and
  /// releases there: the page's own drag, as when text is moved in it.
  void drag_within_view(int from_x, int from_y, int to_x, int to_y) {
    auto [start_x, start_y] = screen_point(GTK_WIDGET(view_), from_x, from_y);
    start_drag(start_x, start_y);
    drop_on_view(start_x, start_y, to_x, to_y);
  }

  std::string evaluate(const std::string& body) { return test::evaluate_in_page(view_, body); }
  int scale() const { return gtk_widget_get_scale_factor(GTK_WIDGET(view_)); }
  std::string shown_uri() const {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }

 private:
  std::pair<int, int> screen_point(GtkWidget* widget, int x, int y) {
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &origin_x, &origin_y);
    GtkAllocation area;
    gtk_widget_get_allocation(widget, &area);
    if (!gtk_widget_get_has_window(widget)) origin_x += area.x, origin_y += area.y;
    // XTest speaks the screen's pixels; GDK's coordinates are logical.
    return {(origin_x + x) * scale(), (origin_y + y) * scale()};
  }

  // Presses at a point of the screen and moves away a little at a time
  // until the drag has started (the page starts its own asynchronously).
  void start_drag(int x, int y) {
    move_pointer(x, y);
    press(true);
    for (int step = 1; step <= 10 && !dragging_; ++step) {
      move_pointer(x - 6 * step, y + 2 * step);
      run_loop_until([&] { return bool(dragging_); }, 200ms);
    }
    ASSERT_TRUE(run_loop_until([&] { return bool(dragging_); })) << "no drag started";
  }

  // Carries the started drag from a point of the screen onto (x, y) of the
  // view and lets go once the view was told of that point and the source
  // heard its answer.
  void drop_on_view(int from_x, int from_y, int x, int y) {
    auto [to_x, to_y] = screen_point(GTK_WIDGET(view_), x, y);
    for (int step = 1; step <= 4; ++step)
      move_pointer(from_x + (to_x - from_x) * step / 4, from_y + (to_y - from_y) * step / 4);
    // The source holds back a position while the view has not answered the
    // last one (the web view answers late); moving again sends the latest.
    auto over_the_point = [&] { return last_motion_ == std::make_pair(x, y); };
    for (int nudge = 0; nudge < 100 && !run_loop_until(over_the_point, 300ms); ++nudge) {
      move_pointer(to_x + 1, to_y);
      move_pointer(to_x, to_y);
    }
    ASSERT_TRUE(over_the_point()) << "never over the point";
    run_loop_until([&] { return gdk_drag_context_get_selected_action(dragging_.get()) != 0; }, 10s);
    press(false);
    ASSERT_TRUE(run_loop_until([&] { return !dragging_; })) << "the drag never ended";
  }

  Display* x_display() const { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

  void move_pointer(int x, int y) {
    XTestFakeMotionEvent(x_display(), -1, x, y, CurrentTime);
    XFlush(x_display());
    settle();
  }

  void press(bool down) {
    pressed_ = down;
    XTestFakeButtonEvent(x_display(), 1, down ? True : False, CurrentTime);
    XFlush(x_display());
    settle();
  }

  // Lets the X server and GTK go through the pointer event: a round trip,
  // then whatever it queued.
  void settle() {
    XSync(x_display(), False);
    run_loop_until([] { return !g_main_context_pending(nullptr); }, 5s);
  }

  static gboolean on_target_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self) {
    static_cast<DropScene*>(self)->last_motion_ = {x, y};
    return FALSE;
  }
  static void on_drag_begin(GtkWidget*, GdkDragContext* drag, gpointer self) {
    static_cast<DropScene*>(self)->dragging_ = GRef<GdkDragContext>::retain(drag);
  }
  static void on_drag_end(GtkWidget*, GdkDragContext*, gpointer self) {
    static_cast<DropScene*>(self)->dragging_ = {};
  }
  static void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
    gchar* type = gdk_atom_name(gtk_selection_data_get_target(data));
    const std::string& text = static_cast<DropScene*>(self)->offer_.data[type];
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<const guchar*>(text.data()),
                           static_cast<gint>(text.size()));
    g_free(type);
  }

  GtkWidget* target_;
  GRef<WebKitUserContentManager> content_;
  WebKitWebView* view_;
  BridgeTransport transport_;
  std::optional<FileDrops> drops_;
  GtkWidget* source_window_;
  GtkWidget* source_;
  DragOffer offer_;
  GRef<GdkDragContext> dragging_;
  std::pair<int, int> last_motion_{-1, -1};
  bool pressed_ = false;
};

std::string file_uri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

TEST(FileDrops, DesktopFilesReachThePageAsOneEventAndNeverAsADomDrop) {
  DropScene scene;
  ASSERT_EQ(scene.scale(), 2) << "the program runs at GDK_SCALE=2";
  test::TempDir dir;
  std::vector<std::string> paths = {dir / "第一 张.png", dir / "notes.txt", dir / "b.JPEG"};
  for (const auto& path : paths) test::write_bytes(path, "x");
  std::string list = "# from the desktop\r\n";
  for (const auto& path : paths) list += file_uri(path) + "\r\n";
  list += "https://example.com/remote.png\r\n";

  ASSERT_NO_FATAL_FAILURE(scene.drag_and_drop(DragOffer{{{"text/uri-list", list}, {"text/plain", paths[0]}}}, 120, 90));

  // Either the shell announced the drop or the page got it as its own.
  ASSERT_TRUE(run_loop_until(
      [&] { return scene.evaluate("return window.__events.length + window.__dom.includes('drop');") != "0"; }));
  auto events = unordered_json::parse(scene.evaluate("return window.__events;"));
  unordered_json expected = unordered_json::array(
      {unordered_json::array({"file-drop", {{"paths", paths}, {"position", {{"x", 240}, {"y", 180}}}}})});
  EXPECT_EQ(events, expected);
  EXPECT_EQ(scene.evaluate("return window.__dom;"), "[]") << "the page saw the drag";
  EXPECT_EQ(scene.shown_uri(), "quirevale://app/index.html");
}

TEST(FileDrops, ADropOfNoLocalFileAnnouncesNothing) {
  DropScene scene;
  ASSERT_NO_FATAL_FAILURE(scene.drag_and_drop(
      DragOffer{{{"text/uri-list", "https://example.com/a.png\r\nfile://server/b.png\r\n"}}}, 60, 40));
  // The drop was taken (the page saw nothing) yet named no file.
  EXPECT_EQ(scene.evaluate("return [window.__events, window.__dom];"), "[[],[]]");
}

TEST(FileDrops, LinksAndTextFromOtherProgramsStayWithThePage) {
  struct Case {
    std::string name;
    DragOffer offer;
  } cases[] = {
      {"a link from a browser", {{{"text/uri-list", "file:///tmp/a.png\r\n"},
                                  {"text/html", "<a href=\"file:///tmp/a.png\">a</a>"}}}},
      {"text from an editor", {{{"UTF8_STRING", "从别处拖来的文字"}, {"text/plain", "从别处拖来的文字"}}}},
  };
  for (const auto& c : cases) {
    DropScene scene;
    ASSERT_NO_FATAL_FAILURE(scene.drag_and_drop(c.offer, 100, 80)) << c.name;
    ASSERT_TRUE(run_loop_until(
        [&] { return scene.evaluate("return window.__events.length + window.__dom.includes('drop');") != "0"; }))
        << c.name;
    EXPECT_EQ(scene.evaluate("return window.__dom.includes('drop');"), "true") << c.name;
    EXPECT_EQ(scene.evaluate("return window.__events;"), "[]") << c.name;
  }
}

TEST(FileDrops, TextMovedInsideThePageStaysWithThePage) {
  DropScene scene(R"(<!doctype html><body style="margin:0">
<div id="text" contenteditable="true" style="font: 20px monospace; line-height: 30px">alpha beta gamma</div><script>
window.__events = []; window.__dom = [];
window.__quirevale = {emit(name, payload) { window.__events.push([name, payload]); }};
for (const type of ['dragstart', 'drop']) document.addEventListener(type, () => window.__dom.push(type), true);
const word = document.createRange();
word.setStart(text.firstChild, 0);
word.setEnd(text.firstChild, 5);
getSelection().removeAllRanges();
getSelection().addRange(word);
</script></body>)");
  auto word = unordered_json::parse(scene.evaluate(
      "const box = getSelection().getRangeAt(0).getBoundingClientRect(); return [box.left, box.right, box.top];"));
  int middle_x = static_cast<int>((word[0].get<double>() + word[1].get<double>()) / 2);
  int line_y = static_cast<int>(word[2].get<double>()) + 15;
  // Onto the end of the line, after "gamma".
  ASSERT_NO_FATAL_FAILURE(scene.drag_within_view(middle_x, line_y, 220, line_y));
  ASSERT_TRUE(run_loop_until([&] { return scene.evaluate("return window.__dom.includes('drop');") == "true"; }))
      << scene.evaluate("return window.__dom;");
  // The word landed where it was dropped; how its old place is cleared is
  // the web view's own affair.
  EXPECT_EQ(scene.evaluate("return text.textContent.endsWith('gammaalpha');"), "true")
      << scene.evaluate("return text.textContent;");
  EXPECT_EQ(scene.evaluate("return window.__events;"), "[]");
}

}  // namespace
}  // namespace qv::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Device pixels then differ from the view's own coordinates.
  g_setenv("GDK_SCALE", "2", TRUE);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "window_pictures_test needs a display (run it under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
