/*
 * Checks the pure URI, content-type and event-script rules the GTK shell relies on. Most tests are
 * a table of inputs against the expected verdict or decoded value, walked by one loop that streams
 * the input into the failure message so a failing row names itself. The cases fix the boundaries.
 * Scheme and host match case-insensitively but exactly, while userinfo, ports and missing slashes
 * are refused. Dot segments and percent-encoded dots are refused rather than resolved. Script
 * payloads are escaped to plain ASCII inside JSON.parse calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gtk/content_type.h"
#include "gtk/event_script.h"
#include "gtk/shell_uris.h"

namespace qv::shell {
namespace {

// A page counts as the app only when scheme and host are exactly the app origin. A host with a
// suffix, userinfo on either side of the @, or an explicit port all fail, and so do other schemes
// that merely share the host name.
TEST(ShellUris, OnlyTheAppOriginCountsAsTheAppPage) {
  struct Case {
    std::string uri;
    bool app;
  } cases[] = {
      {"quirevale://app/index.html", true},
      {"quirevale://app/", true},
      {"QUIREVALE://APP/index.html", true},
      {"quirevale://app", true},
      {"quirevale://app.evil/index.html", false},
      {"quirevale://evil/index.html", false},
      {"quirevale://app@evil/", false},
      {"quirevale://evil@app/", false},
      {"quirevale://app:80/", false},
      {"quirevale:app/index.html", false},
      {"quirevale-file:///tmp/x.html", false},
      {"https://app/index.html", false},
      {"about:blank", false},
      {"data:text/html,<script>1</script>", false},
      {"file:///index.html", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_page_uri(c.uri), c.app) << c.uri;
}

// This check is narrower than the origin check. Only the main page passes, with or without a
// trailing slash or a fragment. Other assets under the origin, unknown files, doubled slashes and
// climbing paths, even percent-encoded ones, are refused.
TEST(ShellUris, OnlyTheAppsOwnPageMayBeNavigatedTo) {
  struct Case {
    std::string uri;
    bool page;
  } cases[] = {
      {"quirevale://app/index.html", true},
      {"quirevale://app/", true},
      {"quirevale://app", true},
      {"quirevale://app/index.html#heading", true},
      {"quirevale://app/%2e%2e/%2e%2e/etc/passwd", false},
      {"quirevale://app/../index.html", false},
      {"quirevale://app/assets/index.js", false},
      {"quirevale://app/missing.html", false},
      {"quirevale://app//index.html", false},
      {"quirevale://evil/index.html", false},
      {"quirevale-file:///index.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_main_page_uri(c.uri), c.page) << c.uri;
}

// The mapped path always starts with a slash, an empty path maps to /index.html, and query and
// fragment are dropped. Any dot segment, empty segment, encoded dot or backslash yields nullopt
// instead of a normalised path, as does a different host.
TEST(ShellUris, AppResourcePathsNeverClimbOrEscape) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"quirevale://app/", "/index.html"},
      {"quirevale://app", "/index.html"},
      {"quirevale://app/index.html?x=1#top", "/index.html"},
      {"quirevale://app/assets/index-AbC.js", "/assets/index-AbC.js"},
      {"quirevale://app/assets/../index.html", std::nullopt},
      {"quirevale://app/./index.html", std::nullopt},
      {"quirevale://app//etc/passwd", std::nullopt},
      {"quirevale://app/%2e%2e/x", std::nullopt},
      {"quirevale://app/a\\b", std::nullopt},
      {"quirevale://other/index.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(app_resource_path(c.uri), c.path) << c.uri;
}

// Only http, https and mailto with something after the scheme are openable, and the scheme matches
// case-insensitively, as the HTTP row shows.
TEST(ShellUris, SystemOpenerTakesWebAndMailAddressesOnly) {
  struct Case {
    std::string uri;
    bool openable;
  } cases[] = {
      {"https://example.com/", true},     {"HTTP://example.com", true},    {"mailto:a@b.c", true},
      {"https://", false},                {"mailto:", false},              {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},     {"quirevale://app/", false},     {"smb://host/share", false},
      {"data:text/html,x", false},        {"/usr/bin/xterm", false},       {"ftp://example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_system_openable_uri(c.uri), c.openable) << c.uri;
}

// Percent escapes decode as UTF-8 bytes, so the three escapes in the first row become one
// character of the expected path. An empty host or localhost is accepted. Any other host, an
// encoded NUL, a malformed or truncated escape, an empty address or a different scheme gives
// nullopt.
TEST(ShellUris, LocalFileAddressesDecodeToAbsolutePaths) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  } cases[] = {
      {"quirevale-file:///home/u/a%20b/%E5%9B%BE.png", "/home/u/a b/图.png"},
      {"quirevale-file://localhost/tmp/x.png", "/tmp/x.png"},
      {"quirevale-file:///tmp/x.png?v=2#frag", "/tmp/x.png"},
      {"quirevale-file://remote/tmp/x.png", std::nullopt},
      {"quirevale-file:///tmp/%00.png", std::nullopt},
      {"quirevale-file:///tmp/%zz.png", std::nullopt},
      {"quirevale-file:///tmp/%2", std::nullopt},
      {"quirevale-file://", std::nullopt},
      {"quirevale://app/index.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(local_path_from_file_uri(c.uri), c.path) << c.uri;
}

// The extension matches case-insensitively and must follow a non-empty name, so a bare .png file
// or a dot in a folder name does not count. Anything not recognised as a picture or media, HTML
// included, falls back to application/octet-stream.
TEST(ContentType, LocalFilesServeOnlyPicturesAndMediaAsThemselves) {
  EXPECT_EQ(local_media_content_type("/a/B.PNG"), "image/png");
  EXPECT_EQ(local_media_content_type("/a/b.svg"), "image/svg+xml");
  EXPECT_EQ(local_media_content_type("/a/clip.webm"), "video/webm");
  EXPECT_EQ(local_media_content_type("/a/page.html"), "application/octet-stream");
  EXPECT_EQ(local_media_content_type("/a/.png"), "application/octet-stream");
  EXPECT_EQ(local_media_content_type("/a.dir/noext"), "application/octet-stream");
  EXPECT_EQ(page_content_type("/assets/x.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(page_content_type("/assets/onig.wasm"), "application/wasm");
}

// The payload mixes quote breakouts, a closing script tag, U+2028 and U+2029 line separators, a
// single quote, a backtick and template syntax. The assertions require that none of it survives
// literally and that every byte is below 0x80, so all non-ASCII text must leave escaped.
TEST(EventScript, PayloadTravelsAsDataThatCannotBecomeScript) {
  std::string hostile = "\"); alert(1); (\"</script><script>alert(2)</script>\u2028\u2029'`${x}";
  std::string script = event_script("file-changed", json{{"path", hostile}, {"hash", "ab"}});
  EXPECT_EQ(script.find("</"), std::string::npos);
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  EXPECT_EQ(script.find("\u2029"), std::string::npos);
  EXPECT_EQ(script.find("alert(1); (\""), std::string::npos);
  for (unsigned char c : script) EXPECT_LT(c, 0x80) << "script must be plain ASCII";
  // Everything the host chose sits inside two string literals handed to JSON.parse.
  EXPECT_EQ(script.rfind("(function(){var h=window.__quirevale;", 0), 0u);
  // The event name is itself JSON-encoded and then written as a JS string literal, hence the
  // doubled escaping in the expected text.
  EXPECT_NE(script.find("h.emit(JSON.parse(\"\\\"file-changed\\\"\"),JSON.parse(\""), std::string::npos);
}

// Invalid UTF-8 in a payload string becomes an escaped U+FFFD instead of making event_script fail.
TEST(EventScript, IllFormedTextIsReplacedNotRefused) {
  std::string script = event_script("file-changed", json{{"path", std::string("a\xff" "b")}});
  EXPECT_NE(script.find("\\ufffd"), std::string::npos);
}

}  // namespace
}  // namespace qv::shell
