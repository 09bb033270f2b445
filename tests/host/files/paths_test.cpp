// create_dir and file_exists on real folders and links.
#include "services/files/paths.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/outcome_text.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(CreateDirectoryTree, CreatesEveryMissingAncestor) {
  TempDir dir;
  // failure_text_of gives nullopt when the outcome succeeded.
  EXPECT_EQ(failure_text_of(create_directory_tree(dir / "a/b/c")), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
}

TEST(CreateDirectoryTree, AcceptsAnExistingDirectory) {
  TempDir dir;
  EXPECT_EQ(failure_text_of(create_directory_tree(dir.path())), std::nullopt);
  // A trailing slash on an existing directory is accepted as well.
  EXPECT_EQ(failure_text_of(create_directory_tree(dir.path() + "/")), std::nullopt);
}

TEST(CreateDirectoryTree, FailsWhereAFileHasTheName) {
  TempDir dir;
  write_bytes(dir / "taken", "x");
  // An existing file with the name fails with "Not a directory", and its content is left
  // untouched.
  EXPECT_EQ(failure_text_of(create_directory_tree(dir / "taken")), "创建目录失败 " + dir / "taken" + ": Not a directory");
  EXPECT_EQ(read_bytes(dir / "taken"), "x");
  auto below_file = failure_text_of(create_directory_tree(dir / "taken/sub"));
  ASSERT_TRUE(below_file);
  // Below a file only the message prefix is pinned; the system text after ": " is not checked.
  EXPECT_EQ(below_file->rfind("创建目录失败 " + dir / "taken/sub" + ": ", 0), 0u);
}

TEST(PathExists, FollowsLinksAndNeverFails) {
  TempDir dir;
  write_bytes(dir / "file.md", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink("file.md", dir / "good-link");
  fs::create_symlink("gone.md", dir / "dangling-link");
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {dir / "file.md", true},         {dir / "folder", true},
      {dir / "good-link", true},       {dir / "dangling-link", false},
      {dir / "missing", false},        {dir / "file.md/below", false},
      {"", false},                     {dir / "file.md" + std::string("\0x", 2), false},
  };
  // path_exists never fails: a dangling link, a path under a file, an empty path and a path
  // holding a NUL byte all simply answer false.
  for (const auto& c : cases) EXPECT_EQ(path_exists(c.path), c.exists) << c.path;
}

}  // namespace
}  // namespace qv::test
