// Staging from the Git panel and the committed text behind the change
// marks, against real repositories with a real git.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/git/git_head_text.h"
#include "services/git/git_service.h"
#include "services/git/git_staging.h"
#include "support/git_repo.h"
#include "support/temp_dir.h"

namespace qv {

namespace {

using test::Repo;
using test::TempDir;
using test::write_bytes;

// Returns the changes from git_status. On failure it records the message and gives an empty list.
std::vector<GitChange> changes_of(const Repo& repo) {
  auto status = git_status(repo.path());
  if (auto* failure = std::get_if<Failure>(&status)) ADD_FAILURE() << failure->message;
  return std::get_if<GitStatus>(&status) ? std::get<GitStatus>(status).changes : std::vector<GitChange>{};
}

// failure_of gives null for a successful outcome, which is shown as "(succeeded)" so comparisons
// stay on strings.
std::string failure_message(const Outcome& outcome) {
  const auto* failure = failure_of(outcome);
  return failure ? failure->message : "(succeeded)";
}

// A failed lookup is recorded and answered with a default HeadText.
HeadText head_of(const std::string& repo, const std::string& path) {
  auto outcome = git_head_text(repo, path);
  if (auto* failure = std::get_if<Failure>(&outcome)) ADD_FAILURE() << failure->message;
  return std::get_if<HeadText>(&outcome) ? std::get<HeadText>(outcome) : HeadText{};
}

// The reverse of head_of: the failure message, or "(succeeded)" when the lookup worked.
std::string head_failure(const std::string& repo, const std::string& path) {
  auto outcome = git_head_text(repo, path);
  const auto* failure = std::get_if<Failure>(&outcome);
  return failure ? failure->message : "(succeeded)";
}

TEST(GitStaging, StagesAndUnstagesOneFileTakenLiterally) {
  Repo repo;
  repo.commit_file("keep.md", "keep\n");
  repo.write("with space.md", "s\n");
  repo.write("-dash.md", "d\n");
  repo.write("*.md", "star\n");
  // Each name is staged literally. The leading dash must not be read as an option, and "*.md" must
  // not act as a glob; otherwise other.md, written afterwards, would already be tracked.
  for (const char* name : {"with space.md", "-dash.md", "*.md"}) EXPECT_EQ(failure_message(git_stage(repo.path(), name)), "(succeeded)") << name;
  repo.write("other.md", "o\n");
  // The staged entries come first in byte order ('*' 0x2A, then '-' 0x2D, then 'w'), followed by
  // the untracked one. Newly added files show "A".
  const std::vector<GitChange> staged = {
      {"*.md", "A", true}, {"-dash.md", "A", true}, {"with space.md", "A", true}, {"other.md", "??", false}};
  EXPECT_EQ(changes_of(repo), staged);

  EXPECT_EQ(failure_message(git_unstage(repo.path(), "*.md")), "(succeeded)");
  const std::vector<GitChange> after = {
      {"-dash.md", "A", true}, {"with space.md", "A", true}, {"*.md", "??", false}, {"other.md", "??", false}};
  EXPECT_EQ(changes_of(repo), after);
}

TEST(GitStaging, FromASubfolderReadsPathsAsStatusPrintsThem) {
  Repo repo;
  repo.commit_file("gone.md", "g\n");
  repo.commit_file("docs/a.md", "a\n");
  repo.commit_file("docs/b.md", "b\n");
  std::filesystem::remove(repo.file("gone.md"));
  repo.write("docs/a.md", "changed\n");
  repo.write("docs/b.md", "changed too\n");
  const std::string docs = repo.file("docs");
  // Called from docs, the path is still read relative to the top of the work tree, as status
  // prints it. So "gone.md" means the root's deleted file, not docs/gone.md.
  EXPECT_EQ(failure_message(git_stage(docs, "gone.md")), "(succeeded)");
  EXPECT_EQ(failure_message(git_stage(docs, "docs/a.md")), "(succeeded)");
  // An absolute path is accepted too.
  EXPECT_EQ(failure_message(git_stage(docs, repo.file("docs/b.md"))), "(succeeded)");
  const std::vector<GitChange> expected = {{"docs/a.md", "M", true}, {"docs/b.md", "M", true}, {"gone.md", "D", true}};
  EXPECT_EQ(changes_of(repo), expected);

  // The staged diff is asked for from the subfolder with the top-relative path that status gives.
  auto diff = git_diff(docs, "docs/a.md", true);
  ASSERT_TRUE(std::holds_alternative<std::string>(diff));
  EXPECT_NE(std::get<std::string>(diff).find("+changed"), std::string::npos) << "the diff of a subfolder's document";
  EXPECT_EQ(failure_message(git_unstage(docs, "docs/a.md")), "(succeeded)");
  // After the unstage, docs/a.md is first in the list as an unstaged modification.
  EXPECT_EQ(changes_of(repo).front(), (GitChange{"docs/a.md", "M", false}));
}

TEST(GitStaging, RefusesFilesOutsideTheRepositoryAndBlankPaths) {
  Repo repo;
  repo.commit_file("a.md", "a\n");
  TempDir elsewhere;
  write_bytes(elsewhere / "x.md", "x\n");
  const std::string outside = failure_message(git_stage(repo.path(), elsewhere / "x.md"));
  // The outside file is refused with this prefix followed by git's own message, which mentions
  // "outside repository".
  EXPECT_TRUE(outside.starts_with("暂存 " + (elsewhere / "x.md") + " 失败: ")) << outside;
  EXPECT_NE(outside.find("outside repository"), std::string::npos) << outside;
  // A path of only blanks is refused with its own message.
  EXPECT_EQ(failure_message(git_stage(repo.path(), "  ")), "文件路径不能为空");
  // When the folder is not inside any repository, that check answers first.
  EXPECT_EQ(failure_message(git_stage(elsewhere.path(), "x.md")),
            elsewhere.path() + " 不在 Git 仓库内（请选择仓库目录，或先执行 git init）");
}

TEST(GitStaging, UnstagesInARepositoryWithoutCommits) {
  Repo repo;
  repo.write("first.md", "1\n");
  EXPECT_EQ(failure_message(git_stage(repo.path(), "first.md")), "(succeeded)");
  // Unstaging has to work when there is no HEAD commit to reset to; the file returns to untracked.
  EXPECT_EQ(failure_message(git_unstage(repo.path(), "first.md")), "(succeeded)");
  const std::vector<GitChange> expected = {{"first.md", "??", false}};
  EXPECT_EQ(changes_of(repo), expected);
}

TEST(GitStaging, StageAllTakesNewChangedAndDeletedFiles) {
  Repo repo;
  repo.commit_file("changed.md", "1\n");
  repo.commit_file("deleted.md", "1\n");
  repo.write("changed.md", "2\n");
  std::filesystem::remove(repo.file("deleted.md"));
  repo.write("new.md", "n\n");
  // Staging everything takes the new file, the changed one and the deletion.
  EXPECT_EQ(failure_message(git_stage_all(repo.path())), "(succeeded)");
  const std::vector<GitChange> expected = {{"changed.md", "M", true}, {"deleted.md", "D", true}, {"new.md", "A", true}};
  EXPECT_EQ(changes_of(repo), expected);
}

TEST(GitHeadText, AnswersTheCommittedTextOfAFile) {
  Repo repo;
  // A path with a blank inside a subfolder, and CRLF text, committed and then edited.
  repo.commit_file("notes/a b.md", "# Title\r\n\r\ncommitted\n");
  repo.write("notes/a b.md", "# Title\r\n\r\nedited\n");
  const HeadText from_top = head_of(repo.path(), "notes/a b.md");
  EXPECT_TRUE(from_top.tracked);
  EXPECT_EQ(from_top.text, "# Title\r\n\r\ncommitted\n");
  // From the notes folder with an absolute path, the lookup gives the same committed text.
  const HeadText from_folder = head_of(repo.file("notes"), repo.file("notes/a b.md"));
  EXPECT_EQ(from_folder.text, from_top.text);
}

TEST(GitHeadText, GivesTheTextWithTheWorkTreesLineEndings) {
  Repo repo;
  // With autocrlf on, the text is stored with LF. The head text must come back with the CRLF
  // endings of a checkout.
  repo.git({"config", "core.autocrlf", "true"});
  repo.commit_file("a.md", "one\r\ntwo\r\n");
  const HeadText head = head_of(repo.path(), "a.md");
  EXPECT_EQ(head.text, "one\r\ntwo\r\n") << "stored with LF, checked out with CRLF";
}

// No commit exists here, so the file is not tracked.
TEST(GitHeadText, NewFilesAndRepositoriesWithoutCommitsAreNotTracked) {
  Repo empty;
  empty.write("a.md", "a\n");
  EXPECT_FALSE(head_of(empty.path(), "a.md").tracked);
  Repo repo;
  repo.commit_file("old.md", "o\n");
  repo.write("new.md", "n\n");
  const HeadText head = head_of(repo.path(), repo.file("new.md"));
  EXPECT_FALSE(head.tracked);
  // An untracked file in a repository with commits: tracked is false and the text is empty.
  EXPECT_EQ(head.text, "");
}

TEST(GitHeadText, RefusesPathsOutsideTheWorkTreeAndBinaryFiles) {
  Repo repo;
  repo.commit_file("a.md", "a\n");
  // Binary bytes that include NULs; the length 16 is given because the literal holds NUL bytes.
  repo.commit_file("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  TempDir elsewhere;
  write_bytes(elsewhere / "x.md", "x\n");
  EXPECT_EQ(head_failure(repo.path(), elsewhere / "x.md"), "文件不在仓库的工作区内：" + (elsewhere / "x.md"));
  // A relative path that climbs out of the work tree is refused like an outside absolute one.
  EXPECT_EQ(head_failure(repo.path(), "../x.md"), "文件不在仓库的工作区内：../x.md");
  EXPECT_EQ(head_failure(repo.path(), "picture.png"), "不是文本文件，无法与提交比较：picture.png");
  EXPECT_EQ(head_failure(elsewhere.path(), "x.md"), elsewhere.path() + " 不在 Git 仓库内（请选择仓库目录，或先执行 git init）");
}

}  // namespace
}  // namespace qv
