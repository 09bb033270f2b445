#include "gtk/shell_uris.h"

#include <algorithm>
#include <cctype>

namespace qv::shell {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Gives an empty view when there is no colon, when the colon comes first, or when the part before
// it has a character outside letters, digits, '+', '-' and '.'. For example, "mailto:x" gives
// "mailto".
std::string_view scheme_of(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto scheme = uri.substr(0, colon);
  bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  return valid ? scheme : std::string_view{};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%XY" escapes and copies all other bytes unchanged. For example, "/a%20b" becomes "/a
// b".
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // An escape needs two more characters: "%4" at the end of the text gives nothing rather than a
    // partial byte.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex_value(text[i + 1]);
    int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    char decoded = static_cast<char>(high * 16 + low);
    // An escape that decodes to NUL is refused, since the result is used as a C path where it
    // would cut the string short.
    if (decoded == '\0') return std::nullopt;
    out.push_back(decoded);
    i += 2;
  }
  return out;
}

// The part after "scheme://" up to the path, or nothing without "//".
std::optional<std::string_view> authority_and_rest(std::string_view uri, std::string_view scheme,
                                                   std::string_view& rest) {
  std::string prefix = std::string(scheme) + "://";
  if (uri.size() < prefix.size() || lower(uri.substr(0, prefix.size())) != prefix) return std::nullopt;
  auto after = uri.substr(prefix.size());
  auto end = after.find_first_of("/?#");
  auto authority = after.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : after.substr(end);
  return authority;
}

}  // namespace

std::string app_page_uri() { return std::string(app_scheme) + "://" + std::string(app_host) + "/index.html"; }

bool is_app_page_uri(std::string_view uri) {
  std::string_view rest;
  auto authority = authority_and_rest(uri, app_scheme, rest);
  // An authority holding user info or a port, such as "app:80" or "x@app", does not equal the host
  // after lowercasing, so the address counts as foreign.
  return authority && lower(*authority) == app_host;
}

bool is_app_main_page_uri(std::string_view uri) { return app_resource_path(uri) == "/index.html"; }

std::optional<std::string> app_resource_path(std::string_view uri) {
  std::string_view rest;
  auto authority = authority_and_rest(uri, app_scheme, rest);
  if (!authority || lower(*authority) != app_host) return std::nullopt;
  // rest starts with '/', '?' or '#', so after the query and fragment are cut off the path is
  // either empty or begins with '/'.
  auto path = rest.substr(0, rest.find_first_of("?#"));
  if (path.empty() || path == "/") return std::string("/index.html");
  if (path.find('%') != std::string_view::npos || path.find('\\') != std::string_view::npos) return std::nullopt;
  // Resources are looked up by name, but a path that climbs is never a name
  // the page build produced; refuse it rather than normalise it.
  std::size_t start = 1;
  // Walks the segments after the leading '/'. For example, "/a/./b" stops at "." and "/a//b" stops
  // at the empty segment. A trailing '/' as in "/a/" leaves a final empty segment with no slash
  // after it, and that is accepted.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    auto segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == ".." || segment == "." || (segment.empty() && slash != std::string_view::npos))
      return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return std::string(path);
}

bool is_system_openable_uri(std::string_view uri) {
  auto scheme = lower(scheme_of(uri));
  // The scheme and colon take seven characters, so "mailto:" alone is refused and any recipient
  // text at all is enough.
  if (scheme == "mailto") return uri.size() > 7;
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest;
  auto authority = authority_and_rest(uri, scheme, rest);
  return authority && !authority->empty();
}

namespace {

// A local path from "scheme://[localhost]/path", percent-decoded.
std::optional<std::string> local_path_of(std::string_view uri, std::string_view scheme) {
  std::string_view rest;
  auto authority = authority_and_rest(uri, scheme, rest);
  if (!authority || !(authority->empty() || lower(*authority) == "localhost")) return std::nullopt;
  auto path = rest.substr(0, rest.find_first_of("?#"));
  if (path.empty() || path.front() != '/') return std::nullopt;
  return percent_decode(path);
}

}  // namespace

std::optional<std::string> local_path_from_file_uri(std::string_view uri) { return local_path_of(uri, file_scheme); }

std::optional<std::string> local_path_from_desktop_uri(std::string_view uri) { return local_path_of(uri, "file"); }

}  // namespace qv::shell
