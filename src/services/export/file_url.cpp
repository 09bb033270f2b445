/*
 * Builds file URLs by percent-encoding every byte outside a small literal set. The Windows form
 * first makes the path valid UTF-8 and turns backslashes into slashes.
 */
#include "services/export/file_url.h"

#include "platform/text.h"

namespace qv {

namespace {

bool stays_literal(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  static constexpr std::string_view kept = "+-./:=@_~";
  return kept.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string encode(std::string_view slashed) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  if (!slashed.starts_with('/')) url += '/';
  for (unsigned char c : slashed) {
    if (stays_literal(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 0x0F];
    }
  }
  return url;
}

}  // namespace

std::string file_url(std::string_view path) { return encode(path); }

std::string windows_file_url(std::string_view path) {
  // Ill-formed bytes become U+FFFD, which is then encoded as %EF%BF%BD.
  std::string text = lossy_utf8(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  return encode(text);
}

}  // namespace qv
