/*
 * Maps a path's extension to the media type served for it. page_content_type looks in its own
 * table of page-build types first, then in the shared picture, audio and video table;
 * local_media_content_type looks only in the shared table. Both fall back to
 * "application/octet-stream" when nothing matches. Both use extension_of, which lowercases the
 * extension and treats a name with no dot, or only a leading one, as having none.
 */
#include "gtk/content_type.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qv::shell {
namespace {

// Takes the text after the last '/', then the text after that part's last '.'. For example,
// "/a/Photo.JPG" gives "jpg", "/a.b/c" gives "" because the dot lies in a folder name, and
// "/a/.hidden" gives "" because the dot is at position 0. An empty result matches no table key.
std::string extension_of(std::string_view path) {
  auto slash = path.find_last_of('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  // The lambda takes unsigned char because std::tolower on a negative char value is undefined.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// The function-local static is built on the first call only, and its initialisation is
// thread-safe.
const std::map<std::string, std::string, std::less<>>& media_types() {
  static const std::map<std::string, std::string, std::less<>> types{
      {"png", "image/png"},      {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
      {"webp", "image/webp"},    {"bmp", "image/bmp"},      {"svg", "image/svg+xml"}, {"ico", "image/x-icon"},
      {"avif", "image/avif"},    {"tif", "image/tiff"},     {"tiff", "image/tiff"},   {"mp4", "video/mp4"},
      {"webm", "video/webm"},    {"ogv", "video/ogg"},      {"mp3", "audio/mpeg"},    {"ogg", "audio/ogg"},
      {"wav", "audio/wav"},      {"m4a", "audio/mp4"},      {"flac", "audio/flac"},
  };
  return types;
}

}  // namespace

std::string page_content_type(std::string_view path) {
  static const std::map<std::string, std::string, std::less<>> types{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"wasm", "application/wasm"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"txt", "text/plain; charset=utf-8"},
  };
  auto ext = extension_of(path);
  if (auto found = types.find(ext); found != types.end()) return found->second;
  // Pages may load pictures and media too, so the shared table is the second lookup before the
  // fallback.
  if (auto found = media_types().find(ext); found != media_types().end()) return found->second;
  return "application/octet-stream";
}

std::string local_media_content_type(std::string_view path) {
  auto ext = extension_of(path);
  if (auto found = media_types().find(ext); found != media_types().end()) return found->second;
  return "application/octet-stream";
}

}  // namespace qv::shell
