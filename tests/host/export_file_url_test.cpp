// File URLs handed to the browser.
#include <gtest/gtest.h>

#include "services/export/file_url.h"

namespace qv {
namespace {

TEST(FileUrl, EncodesEveryByteOutsideTheSafeSet) {
  struct Case {
    std::string path, url;
  } cases[] = {
      {"/tmp/a b.html", "file:///tmp/a%20b.html"},
      {"/tmp/临时/x.html", "file:///tmp/%E4%B8%B4%E6%97%B6/x.html"},
      {"/t/a+b-c.d:e=f@g_h~i", "file:///t/a+b-c.d:e=f@g_h~i"},
      {"/t/#?%&'\"", "file:///t/%23%3F%25%26%27%22"},
      {"/t/back\\slash", "file:///t/back%5Cslash"},  // an ordinary character in a Linux name
      {"/t/\xff.html", "file:///t/%FF.html"},        // bytes as they are, not replaced
      {"relative.html", "file:///relative.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_url(c.path), c.url) << c.path;
}

TEST(FileUrl, WindowsPathsTurnBackslashesIntoSlashes) {
  EXPECT_EQ(windows_file_url(R"(C:\Temp\a b.html)"), "file:///C:/Temp/a%20b.html");
  EXPECT_EQ(windows_file_url(R"(C:\Users\张\AppData\x.html)"), "file:///C:/Users/%E5%BC%A0/AppData/x.html");
  EXPECT_EQ(windows_file_url("C:\\t\\\xff"), "file:///C:/t/%EF%BF%BD");
}

}  // namespace
}  // namespace qv
