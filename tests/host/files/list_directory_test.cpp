// One level of a folder for the file tree: details, order and names.
#include "services/files/list_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "services/files/name_order.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Unwraps list_directory's variant. On failure it records the message without stopping the test
// and returns an empty list.
std::vector<DirEntry> listed(const std::string& path) {
  auto result = list_directory(path);
  if (auto* failure = std::get_if<Failure>(&result)) {
    ADD_FAILURE() << failure->message;
    return {};
  }
  return std::get<std::vector<DirEntry>>(result);
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.name);
  return out;
}

// UTIME_OMIT keeps the access time. AT_SYMLINK_NOFOLLOW sets the time on the path itself, which is
// the link when the path is one.
void set_modified(const std::string& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

using Strings = std::vector<std::string>;

TEST(ListDirectory, PutsDirectoriesFirstThenNamesIgnoringCase) {
  TempDir dir;
  for (auto name : {"B.md", "a.md", "c.TXT"}) write_bytes(dir / name, "x");
  fs::create_directory(dir / "Docs");
  auto entries = listed(dir.path());
  // Docs is the only directory, so it leads. The files follow by lower-cased name.
  EXPECT_EQ(names(entries), (Strings{"Docs", "a.md", "B.md", "c.TXT"}));
  std::vector<bool> markdown;
  for (const auto& entry : entries) markdown.push_back(entry.is_markdown);
  // Markdown is judged by the extension ignoring case: .md counts, .TXT does not, and a directory
  // never does.
  EXPECT_EQ(markdown, (std::vector<bool>{false, true, true, false}));
}

TEST(ListDirectory, OrdersCaseTwinsByTheirBytes) {
  TempDir dir;
  for (auto name : {"a.md", "b", "A.md", "a", "ab.md"}) write_bytes(dir / name, "x");
  // Names are compared lower-cased, and a prefix sorts first, so "a" leads. "A.md" and "a.md" are
  // equal lower-cased, so their bytes decide: 'A' (0x41) before 'a' (0x61). "a.md" precedes
  // "ab.md" because '.' (0x2E) is below 'b'.
  EXPECT_EQ(names(listed(dir.path())), (Strings{"a", "A.md", "a.md", "ab.md", "b"}));
}

TEST(ListDirectory, OrdersNonAsciiNamesByTheirLowerCase) {
  TempDir dir;
  for (auto name : {"Ärger.md", "zebra.md", "ärger.md", "Apfel.md"}) write_bytes(dir / name, "x");
  // "ä" (C3 A4) sorts after every ASCII letter; the capital twin first.
  EXPECT_EQ(names(listed(dir.path())), (Strings{"Apfel.md", "zebra.md", "Ärger.md", "ärger.md"}));
}

TEST(ListDirectory, DescribesFilesDirectoriesAndLinks) {
  TempDir dir;
  write_bytes(dir / "note.md", "12345");
  fs::create_directory(dir / "sub");
  write_bytes(dir / "sub/inner.md", "x");
  fs::create_symlink("sub", dir / "link-to-sub");
  fs::create_symlink("note.md", dir / "link-to-note");
  fs::create_symlink("missing.md", dir / "dangling.md");
  write_bytes(dir / ".hidden", "");
  set_modified(dir / "note.md", 1'700'000'000, 123'999'999);

  auto entries = listed(dir.path());
  // link-to-sub follows its target and counts as a directory, sorting with sub ahead of the files.
  // Among the files, ".hidden" leads because '.' is below every letter.
  ASSERT_EQ(names(entries), (Strings{"link-to-sub", "sub", ".hidden", "dangling.md", "link-to-note", "note.md"}));
  EXPECT_TRUE(entries[0].is_dir);
  EXPECT_EQ(entries[0].size, 0u);
  EXPECT_FALSE(entries[0].is_markdown);
  EXPECT_EQ(entries[1].path, dir / "sub");
  EXPECT_TRUE(entries[1].modified_ms.has_value());

  // A dangling link is listed rather than skipped. It is not a directory, has size 0 and no time,
  // and is still Markdown by its name.
  const DirEntry& dangling = entries[3];
  EXPECT_FALSE(dangling.is_dir);
  EXPECT_EQ(dangling.size, 0u);
  EXPECT_EQ(dangling.modified_ms, std::nullopt);
  EXPECT_TRUE(dangling.is_markdown);

  // link-to-note reports the size of its target, the five bytes of note.md.
  EXPECT_EQ(entries[4].size, 5u);
  // 123'999'999 ns gives 123 ms, not 124: the milliseconds are truncated, not rounded.
  EXPECT_EQ(to_json(entries[5]), (json{{"name", "note.md"},
                                       {"path", dir / "note.md"},
                                       {"isDir", false},
                                       {"size", 5},
                                       {"modifiedMs", 1'700'000'000'123ull},
                                       {"isMarkdown", true}}));
}

TEST(ListDirectory, AnswersNullForTimesBefore1970) {
  TempDir dir;
  write_bytes(dir / "old.md", "x");
  // Five seconds before 1970 cannot be given as unsigned milliseconds, so the time is answered as
  // null.
  set_modified(dir / "old.md", -5, 0);
  write_bytes(dir / "epoch.md", "x");
  // 999'999 ns is just under one millisecond, so the time truncates to 0, a real time rather than
  // null.
  set_modified(dir / "epoch.md", 0, 999'999);
  auto entries = listed(dir.path());
  ASSERT_EQ(names(entries), (Strings{"epoch.md", "old.md"}));
  EXPECT_EQ(entries[0].modified_ms, 0u);
  EXPECT_EQ(entries[1].modified_ms, std::nullopt);
}

TEST(ListDirectory, JoinsPathsWithoutDoubledSlashes) {
  TempDir dir;
  write_bytes(dir / "a.md", "x");
  // The folder path ends in "/", yet the entry's path must contain a single slash.
  EXPECT_EQ(listed(dir.path() + "/")[0].path, dir / "a.md");
}

TEST(ListDirectory, ShowsNamesThatAreNotUtf8AsText) {
  TempDir dir;
  write_bytes(dir / "caf\xE9.md", "x");
  auto entries = listed(dir.path());
  ASSERT_EQ(entries.size(), 1u);
  // The lone 0xE9 byte is not UTF-8 and is shown as the three-byte replacement character. The name
  // still counts as Markdown, and the size still comes from the file.
  EXPECT_EQ(entries[0].name, "caf\xEF\xBF\xBD.md");
  EXPECT_TRUE(entries[0].is_markdown);
  EXPECT_EQ(entries[0].size, 1u);
}

TEST(ListDirectory, FailsForAFileOrAMissingPath) {
  TempDir dir;
  write_bytes(dir / "a.md", "x");
  auto of_file = list_directory(dir / "a.md");
  ASSERT_TRUE(std::holds_alternative<Failure>(of_file));
  EXPECT_EQ(std::get<Failure>(of_file).message, "无法读取目录 " + dir / "a.md" + ": Not a directory");
  auto missing = list_directory(dir / "nothing");
  ASSERT_TRUE(std::holds_alternative<Failure>(missing));
  EXPECT_EQ(std::get<Failure>(missing).message, "无法读取目录 " + dir / "nothing" + ": No such file or directory");
}

TEST(IsMarkdownName, FollowsTheLastFullStop) {
  struct Case {
    const char* name;
    bool markdown;
  };
  // A name is Markdown when the text after its last '.' is md or markdown in any case and
  // something comes before that dot. So ".md" is false, "..md" is true, and "md" has no dot at
  // all.
  const Case cases[] = {
      {"a.md", true},       {"notes.MD", true},    {"a.Markdown", true},  {"x.tar.md", true},
      {".md", false},       {"notes.", false},     {"notes.mdown", false}, {"notes.txt", false},
      {"md", false},        {"notes.md.bak", false}, {"..md", true},      {"notes.mD", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_markdown_name(c.name), c.markdown) << c.name;
}

TEST(UnicodeLowercase, MapsLikeFullLowerCasing) {
  struct Case {
    const char* text;
    const char* lower;
  };
  // Full lower-casing, not per-character mapping: a final capital sigma becomes ς and others
  // become σ, "İ" becomes two code points, "ǅ" becomes "ǆ", and Han characters are left unchanged.
  const Case cases[] = {
      {"ABC.md", "abc.md"},     {"ÄÖÜ", "äöü"},         {"ΣΑΣ", "σας"},        {"ΑΣ.md", "ασ.md"},
      {"İ", "i\xCC\x87"},       {"ДОКУМЕНТ", "документ"}, {"中文", "中文"},     {"ǅ", "ǆ"},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lowercase(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace qv::test
