// Finding mmdc: the configured path, PATH on Linux, and the Windows rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "services/mermaid/mmdc_locator.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Expected text when nothing is configured and PATH holds no mmdc; like the other failures here it
// starts with a code (MMDC_UNAVAILABLE) before the pipe, followed by the text meant for the user.
const std::string not_configured_message =
    "MMDC_UNAVAILABLE|未找到 mmdc（mermaid-cli）：请安装 `npm i -g @mermaid-js/mermaid-cli`，"
    "或在「设置 → 图表渲染」里填写 mmdc 可执行文件路径";

// Writes a two-byte-line shell script; with executable false the mode 0644 has no execute bits, so
// a search that wants a runnable file must pass it over.
void write_program(const std::string& path, bool executable = true) {
  test::write_bytes(path, "#!/bin/sh\n");
  ::chmod(path.c_str(), executable ? 0755 : 0644);
}

// Turns a result into one comparable string: the failure text, or "found " plus the path, so an
// unexpected success shows in the assertion message instead of std::get throwing.
std::string failure_of(const Result<MmdcProgram>& answer) {
  auto* failure = std::get_if<Failure>(&answer);
  return failure ? failure_text(*failure) : "found " + std::get<MmdcProgram>(answer).path;
}

TEST(WindowsMmdcSearch, NamesAndDirectoriesInOrder) {
  // The exists lambda answers only from this set, so the Windows rules are checked without
  // touching any disk.
  std::set<std::string> files{R"(C:\both\mmdc.bat)", R"(C:\both\mmdc.cmd)", R"(C:\exe-only\mmdc.exe)",
                              R"(C:\quoted dir\mmdc.bat)"};
  auto exists = [&](const std::string& path) { return files.contains(path); };
  struct Case {
    std::optional<std::string> path;
    std::optional<std::string> found;
  } cases[] = {
      {R"(C:\none;C:\both)", R"(C:\both\mmdc.cmd)"},
      {R"(C:\exe-only;C:\both)", R"(C:\exe-only\mmdc.exe)"},
      {R"(;;"C:\quoted dir";C:\both)", R"(C:\quoted dir\mmdc.bat)"},
      {R"(C:\both\;C:\exe-only)", R"(C:\both\mmdc.cmd)"},
      {R"(C:\none)", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // Streaming the PATH, or "-" when it is absent, labels whichever case fails.
  for (const auto& c : cases) EXPECT_EQ(find_mmdc_on_windows_path(c.path, exists), c.found) << c.path.value_or("-");
}

TEST(LinuxMmdcSearch, FirstExecutableRegularFileNamedMmdc) {
  test::TempDir dir;
  // "folder/mmdc" is created as a directory, so an entry with the right name that is not a regular
  // file must be skipped.
  for (auto name : {"plain", "folder/mmdc", "good", "later"}) std::filesystem::create_directories(dir / name);
  write_program(dir / "plain/mmdc", false);
  write_program(dir / "good/mmdc");
  write_program(dir / "later/mmdc");
  // Leading "::" adds empty entries; then come a non-executable mmdc, a directory named mmdc, the
  // good one, and a later good one that must never be reached.
  std::string path = "::" + (dir / "plain") + ":" + (dir / "folder") + ":" + (dir / "good") + ":" + (dir / "later");
  EXPECT_EQ(find_mmdc_on_path(path), dir / "good/mmdc");
  EXPECT_EQ(find_mmdc_on_path(dir / "plain"), std::nullopt);
  EXPECT_EQ(find_mmdc_on_path(std::nullopt), std::nullopt);
}

TEST(ResolveMmdc, ConfiguredPathNeverFallsBackToPath) {
  test::TempDir dir;
  write_program(dir / "mmdc");
  write_program(dir / "my mmdc");
  // Configured paths are trimmed and used as they are.
  EXPECT_EQ(std::get<MmdcProgram>(resolve_mmdc("  " + (dir / "my mmdc") + "\t", std::nullopt)).path,
            dir / "my mmdc");
  // The three unusable settings are the folder itself, a missing file, and a name with an embedded
  // NUL (the length-6 constructor keeps "\0x"). Each fails with the configured-path message
  // although PATH, here dir, holds a working mmdc.
  for (const std::string& bad : {dir.path(), dir / "missing", dir / std::string("mmdc\0x", 6)}) {
    EXPECT_EQ(failure_of(resolve_mmdc(bad, dir.path())), "MMDC_UNAVAILABLE|设置里的 mmdc 路径不可用：" + bad);
    EXPECT_EQ(detect_mmdc(bad, dir.path()), std::nullopt);
  }
  // Blank or absent: PATH decides.
  for (std::optional<std::string> unset : {std::optional<std::string>(), std::optional<std::string>(" \t")}) {
    EXPECT_EQ(detect_mmdc(unset, dir.path()), dir / "mmdc");
    // A PATH that is missing the file, or no PATH at all, gives the install message rather than
    // the configured-path one.
    EXPECT_EQ(failure_of(resolve_mmdc(unset, dir / "missing")), not_configured_message);
    EXPECT_EQ(failure_of(resolve_mmdc(unset, std::nullopt)), not_configured_message);
  }
}

}  // namespace
}  // namespace qv
