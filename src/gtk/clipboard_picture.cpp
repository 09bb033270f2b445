/*
 * Requests the clipboard image from GTK and answers it as PNG bytes. The answer callback is moved
 * onto the heap to travel as the request's user data. on_picture takes it back, frees the holder
 * and calls it with the bytes or a failure.
 */
#include "gtk/clipboard_picture.h"

#include <gtk/gtk.h>

namespace qv::shell {
namespace {

using PictureAnswer = std::function<void(Result<std::string>)>;

Result<std::string> png_bytes(GdkPixbuf* picture) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // A failed encode frees any partial buffer and reports GLib's message, or a fallback when no
  // error was set.
  if (!gdk_pixbuf_save_to_buffer(picture, &buffer, &size, "png", &error, nullptr)) {
    std::string reason = error ? error->message : "未知错误";
    g_clear_error(&error);
    g_free(buffer);
    return Failure("剪贴板图片编码为 PNG 失败：" + reason);
  }
  // Copies exactly size bytes, so zero bytes inside the PNG are kept.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

void on_picture(GtkClipboard*, GdkPixbuf* picture, gpointer data) {
  auto* pending = static_cast<PictureAnswer*>(data);
  // The callback is moved out before the holder is deleted, so it survives the delete.
  auto answer = std::move(*pending);
  delete pending;
  // The pixbuf belongs to the clipboard and is released after this returns.
  if (!picture) return answer(Failure(no_clipboard_picture_message));
  answer(png_bytes(picture));
}

}  // namespace

void read_clipboard_picture_png(PictureAnswer answer) {
  gtk_clipboard_request_image(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_picture,
                              new PictureAnswer(std::move(answer)));
}

}  // namespace qv::shell
