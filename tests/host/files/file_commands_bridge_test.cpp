// The five file commands over the real quirevale-bridge protocol.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Checks the reply's "ok" flag without stopping the test, then returns its "value" field. A reply
// without one gives a null json, so a command that answers nothing compares as is_null().
json value_of(const json& reply) {
  EXPECT_TRUE(reply["ok"]) << reply.dump();
  return reply.value("value", json());
}

// Expects a failed reply and returns its "error" text, or an empty string when the field is
// absent, so a wrong answer shows up as an inequality next to the dumped reply.
std::string error_of(const json& reply) {
  EXPECT_FALSE(reply["ok"]) << reply.dump();
  return reply.value("error", std::string());
}

// Each test gets a fresh temporary home and a bridge started with isolated(home). home is declared
// first because members are built in declaration order and bridge is built from it.
class FileCommands : public ::testing::Test {
 protected:
  TempDir home;
  BridgeClient bridge{isolated(home)};
};

TEST_F(FileCommands, WriteThenReadKeepsTheTextExactly) {
  // A leading byte-order mark, CJK text and CRLF endings; every byte must come back unchanged,
  // with no mark stripped and no line endings normalised.
  const std::string text = "\xEF\xBB\xBF# 标题\r\n\r\n- [ ] 任务\r\n";
  // docs does not exist yet, so this also expects write_file to create the missing parent folder.
  EXPECT_TRUE(value_of(bridge.call("write_file", {{"path", home / "docs/a.md"}, {"content", text}})).is_null());
  EXPECT_EQ(read_bytes(home / "docs/a.md"), text);
  EXPECT_EQ(value_of(bridge.call("read_file", {{"path", home / "docs/a.md"}})), text);
  // Only the first entry of docs is checked: it must be a.md itself.
  EXPECT_EQ(fs::directory_iterator(home / "docs")->path().filename(), "a.md");
}

TEST_F(FileCommands, RelativePathsStartAtTheWorkingDirectory) {
  // A relative path resolves against the bridge's working directory, which the next line expects
  // to be home.
  EXPECT_TRUE(value_of(bridge.call("write_file", {{"path", "plain.md"}, {"content", "cwd"}})).is_null());
  EXPECT_EQ(read_bytes(home / "plain.md"), "cwd");
  EXPECT_EQ(value_of(bridge.call("read_file", {{"path", "plain.md"}})), "cwd");
  EXPECT_EQ(value_of(bridge.call("file_exists", {{"path", "plain.md"}})), true);
}

TEST_F(FileCommands, ReadFileFailuresCarryTheirMessages) {
  write_bytes(home / "latin1.md", "caf\xE9");
  write_bytes(home / "huge.md", "");
  // Grows huge.md to 67108865 bytes without writing data. That is one byte over the 67108864 (64 ×
  // 1024 × 1024) limit named in the expected message.
  ASSERT_EQ(::truncate((home / "huge.md").c_str(), 67'108'865), 0);
  struct Case {
    std::string path;
    std::string error;
  };
  // Each case pairs a path with the exact text the bridge must answer. The missing file carries
  // the system's error text after ": ", while the directory, invalid UTF-8 and oversized cases
  // have their own wording.
  const Case cases[] = {
      {home / "missing.md", "无法读取文件 " + home / "missing.md" + ": No such file or directory"},
      {home.path(), home.path() + " 是一个目录，不是文件"},
      {home / "latin1.md", "文件不是有效的 UTF-8 文本（可能是二进制文件），无法打开：" + home / "latin1.md"},
      {home / "huge.md",
       "文件过大（67108865 字节，超过上限 67108864 字节），无法以文本方式打开：" + home / "huge.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(bridge.call("read_file", {{"path", c.path}})), c.error);
}

TEST_F(FileCommands, WriteFileFailuresKeepWhatWasThere) {
  // taken.md is a non-empty directory where the file should go. blocker is a file standing where a
  // parent folder is needed.
  fs::create_directories(home / "taken.md/inside");
  write_bytes(home / "blocker", "keep");
  EXPECT_EQ(error_of(bridge.call("write_file", {{"path", home / "taken.md"}, {"content", "x"}})),
            "保存文件失败 " + home / "taken.md" + ": Is a directory");
  EXPECT_EQ(error_of(bridge.call("write_file", {{"path", home / "blocker/a.md"}, {"content", "x"}})),
            "无法创建目录 " + home / "blocker" + ": Not a directory");
  // A trailing "/" names no file, so the write is refused as an invalid path before anything is
  // created.
  EXPECT_EQ(error_of(bridge.call("write_file", {{"path", home.path() + "/"}, {"content", "x"}})),
            "非法文件路径：" + home.path() + "/");
  std::string cut_short = home / "blocker";
  // The length 9 is given explicitly because a C string would stop at the NUL. Cut at the NUL, the
  // path would name blocker itself, so this must be refused rather than overwrite blocker (checked
  // below).
  cut_short += std::string("\0/../a.md", 9);
  EXPECT_EQ(error_of(bridge.call("write_file", {{"path", cut_short}, {"content", "x"}})), "非法文件路径：" + cut_short);
  EXPECT_EQ(read_bytes(home / "blocker"), "keep");
  // After all the failed writes, no entry whose name contains ".quirevale-" may remain in home.
  for (const auto& entry : fs::directory_iterator(home.path()))
    EXPECT_EQ(entry.path().filename().string().find(".quirevale-"), std::string::npos) << entry.path();
}

TEST_F(FileCommands, WriteFileKeepsPermissionsAndLinks) {
  write_bytes(home / "private.md", "old");
  ::chmod((home / "private.md").c_str(), 0600);
  // The link's target is relative, so it resolves against the folder holding the link.
  fs::create_symlink("private.md", home / "shortcut.md");
  EXPECT_TRUE(value_of(bridge.call("write_file", {{"path", home / "shortcut.md"}, {"content", "new"}})).is_null());
  EXPECT_TRUE(fs::is_symlink(home / "shortcut.md"));
  EXPECT_EQ(read_bytes(home / "private.md"), "new");
  // The write went through the link to the target: the link stays a link and the target keeps its
  // 0600 mode.
  EXPECT_EQ(fs::status(home / "private.md").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileCommands, ListDirAnswersSortedRecords) {
  fs::create_directory(home / "box");
  write_bytes(home / "box/B.md", "bb");
  write_bytes(home / "box/a.md", "a");
  write_bytes(home / "box/c.TXT", "");
  fs::create_directory(home / "box/Docs");
  // times[0] with UTIME_OMIT leaves the access time alone. times[1] sets the modification time to
  // 1'600'000'000 s + 987'654'321 ns, which in milliseconds is 1'600'000'000'987 because the part
  // below one millisecond is dropped.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 987'654'321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (home / "box/a.md").c_str(), times, 0), 0);

  json entries = value_of(bridge.call("list_dir", {{"path", home / "box"}}));
  ASSERT_EQ(entries.size(), 4u);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry["name"]);
  // The directory comes first, then the files ignoring case: a, B, c.
  EXPECT_EQ(names, (std::vector<std::string>{"Docs", "a.md", "B.md", "c.TXT"}));
  // The dumps are compared, so the key order (name, path, isDir, size, modifiedMs, isMarkdown) and
  // the number types must match exactly.
  EXPECT_EQ(entries[1].dump(), json({{"name", "a.md"},
                                     {"path", home / "box/a.md"},
                                     {"isDir", false},
                                     {"size", 1},
                                     {"modifiedMs", 1'600'000'000'987ull},
                                     {"isMarkdown", true}})
                                   .dump());
  EXPECT_EQ(entries[0]["isDir"], true);
  // A directory reports size 0 and is never Markdown, whatever its name.
  EXPECT_EQ(entries[0]["size"], 0);
  EXPECT_EQ(entries[0]["isMarkdown"], false);
  EXPECT_EQ(entries[2]["isMarkdown"], true);
  EXPECT_EQ(entries[3]["isMarkdown"], false);
}

TEST_F(FileCommands, ListDirFailsForFilesAndMissingFolders) {
  write_bytes(home / "a.md", "x");
  EXPECT_EQ(error_of(bridge.call("list_dir", {{"path", home / "a.md"}})),
            "无法读取目录 " + home / "a.md" + ": Not a directory");
  EXPECT_EQ(error_of(bridge.call("list_dir", {{"path", home / "none"}})),
            "无法读取目录 " + home / "none" + ": No such file or directory");
}

TEST_F(FileCommands, CreateDirMakesAncestorsAndAcceptsExistingFolders) {
  EXPECT_TRUE(value_of(bridge.call("create_dir", {{"path", home / "x/y/z"}})).is_null());
  EXPECT_TRUE(fs::is_directory(home / "x/y/z"));
  EXPECT_TRUE(value_of(bridge.call("create_dir", {{"path", home / "x/y"}})).is_null());
  write_bytes(home / "file", "x");
  EXPECT_EQ(error_of(bridge.call("create_dir", {{"path", home / "file"}})),
            "创建目录失败 " + home / "file" + ": Not a directory");
}

TEST_F(FileCommands, FileExistsFollowsLinks) {
  write_bytes(home / "a.md", "x");
  fs::create_symlink("a.md", home / "good");
  fs::create_symlink("gone.md", home / "dangling");
  EXPECT_EQ(value_of(bridge.call("file_exists", {{"path", home / "a.md"}})), true);
  EXPECT_EQ(value_of(bridge.call("file_exists", {{"path", home.path()}})), true);
  EXPECT_EQ(value_of(bridge.call("file_exists", {{"path", home / "good"}})), true);
  EXPECT_EQ(value_of(bridge.call("file_exists", {{"path", home / "dangling"}})), false);
  EXPECT_EQ(value_of(bridge.call("file_exists", {{"path", home / "missing"}})), false);
}

TEST_F(FileCommands, MistypedArgumentsAreRefusedBeforeAnythingHappens) {
  // content is a number instead of a string. The reply must name the bad argument, and no file may
  // have been created.
  auto reply = bridge.call("write_file", {{"path", home / "typed.md"}, {"content", 42}});
  EXPECT_FALSE(reply["ok"]);
  EXPECT_NE(error_of(reply).find("content"), std::string::npos);
  EXPECT_FALSE(fs::exists(home / "typed.md"));
}

}  // namespace
}  // namespace qv::test
