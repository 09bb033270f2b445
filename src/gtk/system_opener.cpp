/*
 * Hands web addresses and local files to the desktop's default programs through GTK, and shows
 * files in the file manager over D-Bus. Web addresses are checked against the openable-address
 * rules and local paths through check_local_path; a path is then turned into a file URI, and
 * show_uri turns any GTK error into a Failure message. reveal_local_path answers through a
 * callback. It puts the parent window, the path and the callback in a heap PendingReveal that the
 * asynchronous ShowItems call carries. When that call fails, or no session bus is found, the
 * parent folder is opened instead.
 */
#include "gtk/system_opener.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "gtk/gobject_ref.h"
#include "gtk/shell_service_rules.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

// Answers Done when GTK hands the URI over. Otherwise the message names `subject`, the path or
// address the caller gave rather than the converted URI, with a fixed text when GTK left no error.
Outcome show_uri(GtkWindow* parent, const std::string& uri, const std::string& subject) {
  GError* error = nullptr;
  if (gtk_show_uri_on_window(parent, uri.c_str(), GDK_CURRENT_TIME, &error)) return Done{};
  Failure failure{"无法用系统程序打开 " + subject + "：" + (error ? error->message : "未知错误")};
  // The error is freed only after its message has been copied into the Failure.
  g_clear_error(&error);
  return failure;
}

// An absolute path that names a regular file or a folder; devices, FIFOs
// and sockets are never handed to another program.
Outcome check_local_path(const std::string& path) {
  // Relative paths are refused before stat, so the check never depends on the working directory.
  if (path.empty() || path.front() != '/') return Failure{"无法打开 " + path + "：需要绝对路径"};
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file or folder passes; errno explains why
  // the path could not be examined.
  if (stat(path.c_str(), &info) != 0) return Failure{"无法打开 " + path + "：" + std::strerror(errno)};
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
    return Failure{"无法打开 " + path + "：只能打开普通文件或文件夹"};
  return Done{};
}

std::optional<std::string> file_uri(const std::string& path) {
  // g_filename_to_uri answers null for a path it cannot convert; g_autofree releases the C string
  // after it has been copied.
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return std::nullopt;
  return std::string(uri);
}

// Everything the D-Bus reply needs; the GRef keeps the parent window alive until the reply
// arrives.
struct PendingReveal {
  GRef<GtkWindow> parent;
  std::string path;
  std::function<void(Outcome)> answer;
};

void open_parent_folder(PendingReveal& pending) {
  // For "/home/a/notes.md" the folder is "/home/a", opened like any folder; the callback gets
  // show_uri's outcome or a failure when no URI can be made.
  g_autofree char* folder = g_path_get_dirname(pending.path.c_str());
  auto uri = file_uri(folder);
  pending.answer(uri ? show_uri(pending.parent.get(), *uri, folder) : Failure{"无法打开 " + std::string(folder)});
}

void on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  // Taking ownership here deletes the PendingReveal on every path out of the callback.
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  // Any reply means the file manager accepted ShowItems; its content is unused and released.
  if (reply) {
    g_variant_unref(reply);
    return pending->answer(Done{});
  }
  // The D-Bus error is dropped; the caller only learns how the parent-folder fallback went.
  g_clear_error(&error);
  open_parent_folder(*pending);
}

}  // namespace

Outcome open_web_address(GtkWindow* parent, const std::string& uri) {
  if (!is_system_openable_uri(uri)) return Failure{opener_refusal(uri)};
  return show_uri(parent, uri, uri);
}

bool open_with_system(GtkWindow* parent, const std::string& uri) {
  auto opened = open_web_address(parent, uri);
  // The failure goes to standard error only; the caller gets a boolean.
  if (auto* failure = failure_of(opened)) std::cerr << "[quirevale] " << failure->message << std::endl;
  return !failure_of(opened);
}

Outcome open_local_path(GtkWindow* parent, const std::string& path) {
  if (auto checked = check_local_path(path); failure_of(checked)) return checked;
  auto uri = file_uri(path);
  if (!uri) return Failure{"无法打开 " + path + "：路径无法转换为地址"};
  return show_uri(parent, *uri, path);
}

void reveal_local_path(GtkWindow* parent, const std::string& path,
                       std::function<void(Outcome)> answer) {
  // Check failures are answered at once, before anything is queued.
  if (auto checked = check_local_path(path); failure_of(checked)) return answer(std::move(checked));
  auto uri = file_uri(path);
  if (!uri) return answer(Failure{"无法打开 " + path + "：路径无法转换为地址"});
  // Ownership of this heap object passes either to on_show_items once the call is queued, or to
  // `owned` below.
  auto* pending = new PendingReveal{GRef<GtkWindow>::retain(parent), path, std::move(answer)};
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    std::unique_ptr<PendingReveal> owned(pending);
    return open_parent_folder(*owned);
  }
  const char* items[] = {uri->c_str(), nullptr};
  // ShowItems takes a null-terminated URI array and an empty startup id; after 5000 ms the
  // callback sees an error and falls back to the parent folder.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items, pending);
  // Releases the reference g_bus_get_sync returned.
  g_object_unref(bus);
}

}  // namespace qv::shell
