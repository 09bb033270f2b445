// The Git commands against real repositories made in temporary folders,
// with a real git. Nothing here reads the user's own Git configuration.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>

#include "platform/process.h"
#include "services/git/git_service.h"
#include "support/bridge_client.h"
#include "support/git_repo.h"
#include "support/temp_dir.h"

namespace qv {

namespace {

using test::Repo;
using test::run_git_in;
using test::TempDir;
using test::write_bytes;
using namespace std::chrono_literals;

// Unwraps git_status. A failure is recorded and answered with a default GitStatus.
GitStatus status_of(const std::string& repo) {
  auto outcome = git_status(repo);
  if (auto* failure = std::get_if<Failure>(&outcome)) ADD_FAILURE() << failure->message;
  return std::get_if<GitStatus>(&outcome) ? std::get<GitStatus>(outcome) : GitStatus{};
}

// Renders a failure with failure_text, which puts a code such as "NOT_A_REPO|" before the message.
template <class T>
std::string failure_or_success(const Result<T>& outcome) {
  // As the bridge sends it, code and all.
  if (const auto* failure = std::get_if<Failure>(&outcome)) return failure_text(*failure);
  return "(succeeded)";
}

TEST(GitStatusCommand, FreshRepositoryWithoutCommitsNamesItsBranch) {
  Repo repo;
  const auto status = status_of(repo.path());
  // A repository with no commits still names its branch and has no upstream.
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.upstream, std::nullopt);
  EXPECT_TRUE(status.changes.empty());
}

TEST(GitStatusCommand, CloneOfAnEmptyRepositoryKeepsBranchAndUpstreamApart) {
  TempDir place;
  run_git_in(place.path(), {"init", "-q", "--bare", "-b", "main", place / "up.git"});
  // Cloning an empty bare repository gives a clone with no commits, which still tracks
  // origin/main.
  run_git_in(place.path(), {"clone", "-q", place / "up.git", place / "clone"});
  const auto status = status_of(place / "clone");
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.upstream, "origin/main");
}

TEST(GitStatusCommand, DetachedHeadIsCalledHead) {
  Repo repo;
  repo.commit_file("a.md", "one\n");
  repo.commit_file("b.md", "two\n");
  // Checking out HEAD~1 detaches HEAD from the branch.
  repo.git({"checkout", "-q", "--detach", "HEAD~1"});
  const auto status = status_of(repo.path());
  EXPECT_EQ(status.branch, "HEAD");
  EXPECT_EQ(status.upstream, std::nullopt);
}

TEST(GitStatusCommand, AheadBehindAndGoneUpstream) {
  TempDir place;
  run_git_in(place.path(), {"init", "-q", "--bare", "-b", "main", place / "up.git"});
  Repo mine(place / "mine");
  mine.git({"remote", "add", "origin", place / "up.git"});
  mine.commit_file("a.md", "a\n");
  mine.git({"push", "-q", "-u", "origin", "main"});

  Repo theirs(place / "theirs");
  theirs.git({"remote", "add", "origin", place / "up.git"});
  theirs.git({"pull", "-q", "origin", "main"});
  theirs.commit_file("theirs.md", "t\n");
  theirs.git({"push", "-q", "origin", "main"});

  mine.commit_file("b.md", "b\n");
  // mine has b.md and c.md on top of the shared commit, while theirs pushed one commit mine lacks.
  // After the fetch that makes mine 2 ahead and 1 behind.
  mine.commit_file("c.md", "c\n");
  mine.git({"fetch", "-q", "origin"});
  auto status = status_of(mine.path());
  EXPECT_EQ(status.branch, "main");
  EXPECT_EQ(status.upstream, "origin/main");
  EXPECT_EQ(status.ahead, 2u);
  EXPECT_EQ(status.behind, 1u);

  mine.git({"checkout", "-q", "-b", "topic"});
  mine.git({"push", "-q", "-u", "origin", "topic"});
  mine.git({"push", "-q", "origin", "--delete", "topic"});
  // topic was pushed with -u, deleted on the remote and pruned here. Its configured upstream is
  // still named, but with nothing to compare against it counts 0 ahead and 0 behind.
  mine.git({"fetch", "-q", "--prune", "origin"});
  status = status_of(mine.path());
  EXPECT_EQ(status.branch, "topic");
  EXPECT_EQ(status.upstream, "origin/topic");
  EXPECT_EQ(status.ahead, 0u);
  EXPECT_EQ(status.behind, 0u);
}

TEST(GitStatusCommand, ChangesOnBothSidesRenamesUntrackedAndIgnored) {
  Repo repo;
  repo.commit_file(".gitignore", "*.log\n");
  repo.commit_file("both.md", "1\n");
  repo.commit_file("old.md", "stays the same\n");
  repo.write("both.md", "2\n");
  repo.git({"add", "both.md"});
  repo.write("both.md", "3\n");
  repo.git({"mv", "old.md", "new.md"});
  repo.write("untracked.md", "u\n");
  repo.write("debug.log", "ignored\n");
  repo.write("笔记 草稿.md", "非 ASCII\n");

  // both.md appears twice, once staged (index against HEAD) and once unstaged (work tree against
  // index). The move shows as R under the new name. debug.log is ignored and left out, and the
  // non-ASCII name arrives unquoted.
  const std::vector<GitChange> expected = {
      {"both.md", "M", true}, {"both.md", "M", false}, {"new.md", "R", true},
      {"untracked.md", "??", false}, {"笔记 草稿.md", "??", false}};
  auto changes = status_of(repo.path()).changes;
  // git sorts its output by byte order, which is the order here as well.
  EXPECT_EQ(changes, expected);
}

TEST(GitStatusCommand, WorksFromASubfolderOfTheWorkTree) {
  Repo repo;
  repo.commit_file("docs/a.md", "a\n");
  repo.write("docs/a.md", "b\n");
  const std::vector<GitChange> expected = {{"docs/a.md", "M", false}};
  // From a subfolder the paths stay relative to the top of the work tree.
  EXPECT_EQ(status_of(repo.file("docs")).changes, expected);
}

TEST(GitDiffCommand, WorkTreeIndexAndWholeRepository) {
  Repo repo;
  repo.commit_file("a.md", "old\n");
  repo.commit_file("b.md", "b\n");
  repo.write("a.md", "new\n");

  // The blanks around " a.md " are trimmed before the path reaches git.
  const auto worktree = std::get<std::string>(git_diff(repo.path(), " a.md ", false));
  EXPECT_NE(worktree.find("-old\n+new\n"), std::string::npos) << worktree;
  EXPECT_EQ(worktree.back(), '\n');  // answered as printed, not trimmed
  // Nothing is staged yet, so the staged diff of a.md is empty.
  EXPECT_EQ(std::get<std::string>(git_diff(repo.path(), "a.md", true)), "");

  repo.git({"add", "a.md"});
  repo.write("b.md", "c\n");
  // An empty path means the whole repository. The staged diff holds only a.md, since b.md's change
  // is not staged.
  const auto staged = std::get<std::string>(git_diff(repo.path(), "", true));
  EXPECT_NE(staged.find("+new"), std::string::npos);
  EXPECT_EQ(staged.find("b.md"), std::string::npos);
  // A blank path also means everything. After a.md was added, its index and work tree match, so
  // only b.md differs.
  const auto everything = std::get<std::string>(git_diff(repo.path(), "  ", false));
  EXPECT_NE(everything.find("b/b.md"), std::string::npos);
  EXPECT_EQ(everything.find("a.md"), std::string::npos);
}

TEST(GitDiffCommand, NameWithBlanksFromStatusFindsItsDiff) {
  Repo repo;
  repo.commit_file("my notes.md", "before\n");
  repo.write("my notes.md", "after\n");
  const auto changes = status_of(repo.path()).changes;
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].path, "my notes.md");
  const auto diff = std::get<std::string>(git_diff(repo.path(), changes[0].path, false));
  EXPECT_NE(diff.find("+after"), std::string::npos) << diff;
}

TEST(GitDiffCommand, PathIsTakenLiterallyNotAsAPattern) {
  Repo repo;
  repo.commit_file("a.md", "a\n");
  repo.commit_file("b.md", "b\n");
  repo.write("a.md", "changed\n");
  repo.write("b.md", "changed\n");
  // "*.md" and the ":(top)" prefix are taken literally. No file has either name, so both diffs are
  // empty even though a.md and b.md changed.
  EXPECT_EQ(std::get<std::string>(git_diff(repo.path(), "*.md", false)), "");
  EXPECT_EQ(std::get<std::string>(git_diff(repo.path(), ":(top)a.md", false)), "");
  EXPECT_NE(std::get<std::string>(git_diff(repo.path(), "a.md", false)), "");
}

TEST(GitDiffCommand, BrokenIndexFailsWithGitsMessage) {
  Repo repo;
  // Replaces the index with bytes git cannot parse, so diff and status both fail with git's
  // complaint after their own prefixes.
  write_bytes(repo.path() + "/.git/index", "not an index");
  const auto message = failure_or_success(git_diff(repo.path(), "", false));
  EXPECT_EQ(message.rfind("读取 Git 差异失败: ", 0), 0u) << message;
  EXPECT_NE(message.find("index"), std::string::npos) << message;
  const auto status_message = failure_or_success(git_status(repo.path()));
  EXPECT_EQ(status_message.rfind("读取 Git 状态失败: ", 0), 0u) << status_message;
}

TEST(GitCommitCommand, MultiLineMessageAnswersHashAndSubject) {
  Repo repo;
  repo.write("a.md", "a\n");
  repo.git({"add", "a.md"});
  const auto answer = git_commit(repo.path(), "  Fix typo\n\nBody line\n");
  // rev-parse output ends with a newline, which substr drops before the subject is appended.
  const std::string hash = repo.git({"rev-parse", "--short", "HEAD"});
  // The leading blanks are trimmed, and only the first line becomes the subject of the answer.
  EXPECT_EQ(std::get<std::string>(answer), hash.substr(0, hash.size() - 1) + " Fix typo");
  // The stored message is "Fix typo\n\nBody line\n"; %B prints it, and log adds one more newline.
  EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), "Fix typo\n\nBody line\n\n");
}

TEST(GitCommitCommand, BlankMessageIsRefusedBeforeGitCommits) {
  Repo repo;
  repo.write("a.md", "a\n");
  repo.git({"add", "a.md"});
  for (const char* blank : {"", "  \n\t", "\u3000"})
    EXPECT_EQ(failure_or_success(git_commit(repo.path(), blank)), "提交信息不能为空");
  // The refused commits left a.md staged and uncommitted.
  EXPECT_EQ(status_of(repo.path()).changes, (std::vector<GitChange>{{"a.md", "A", true}}));

  // The repository check comes first.
  TempDir outside;
  // A blank message outside a repository gets NOT_A_REPO, not the blank-message error, so the
  // repository check runs first.
  EXPECT_EQ(failure_or_success(git_commit(outside.path(), " ")).rfind("NOT_A_REPO|", 0), 0u);
}

TEST(GitCommitCommand, NothingStagedIsRecognised) {
  Repo repo;
  const std::string expected = "NOTHING_TO_COMMIT|没有需要提交的改动（工作区干净，或改动尚未暂存）";
  EXPECT_EQ(failure_or_success(git_commit(repo.path(), "empty repository")), expected);
  repo.commit_file("a.md", "a\n");
  EXPECT_EQ(failure_or_success(git_commit(repo.path(), "clean")), expected);
  repo.write("a.md", "changed but not staged\n");
  EXPECT_EQ(failure_or_success(git_commit(repo.path(), "unstaged")), expected);
  repo.write("new.md", "untracked only\n");
  // Stashing a.md removes its unstaged change, leaving only the untracked new.md. That still has
  // nothing to commit.
  repo.git({"stash", "-q", "--", "a.md"});
  EXPECT_EQ(failure_or_success(git_commit(repo.path(), "untracked")), expected);
}

TEST(GitCommitCommand, OtherFailuresCarryTheExitCodeAndGitsErrors) {
  Repo repo;
  repo.write("a.md", "a\n");
  repo.git({"add", "a.md"});
  // No identity, and git may not guess one.
  repo.git({"config", "--unset", "user.email"});
  // With the e-mail unset and useConfigOnly on, git cannot guess an identity and exits with 128.
  repo.git({"config", "user.useConfigOnly", "true"});
  const auto message = failure_or_success(git_commit(repo.path(), "blocked"));
  // Only the start and the end are pinned: the exit code and git's first error line, then its last
  // line.
  EXPECT_EQ(message.rfind("git 提交失败（退出码 128）: Author identity unknown", 0), 0u) << message;
  EXPECT_TRUE(message.ends_with("fatal: no email was given and auto-detection is disabled")) << message;
}

TEST(GitCommands, FolderOutsideAnyRepositoryIsNotARepo) {
  TempDir outside;
  const std::string expected = "NOT_A_REPO|" + outside.path() + " 不在 Git 仓库内（请选择仓库目录，或先执行 git init）";
  EXPECT_EQ(failure_or_success(git_status(outside.path())), expected);
  EXPECT_EQ(failure_or_success(git_diff(outside.path(), "a.md", false)), expected);
  EXPECT_EQ(failure_or_success(git_commit(outside.path(), "message")), expected);
  // For a folder that does not exist, the message starts with the code, the path and a blank; the
  // rest is not checked.
  EXPECT_EQ(failure_or_success(git_status(outside / "missing")).rfind("NOT_A_REPO|" + outside.path() + "/missing ", 0), 0u);
}

TEST(GitCommands, EmptyRepositoryPathDoesNotMeanTheCurrentFolder) {
  Repo repo;  // the host's own working folder is a repository...
  const auto previous = std::filesystem::current_path();
  // Moves into the repository so that an empty path could only succeed if it were read as the
  // current folder.
  std::filesystem::current_path(repo.path());
  const auto message = failure_or_success(git_status(""));
  // Restores the working folder before any assertion, so no later code runs from inside the
  // temporary repository.
  std::filesystem::current_path(previous);
  // ...yet an empty path names no folder at all.
  EXPECT_EQ(message, "NOT_A_REPO| 不在 Git 仓库内（请选择仓库目录，或先执行 git init）");
}

// Through the real bridge program, as the page calls them.

TEST(GitBridge, StatusRecordAndNotARepoOverTheBridge) {
  Repo repo;
  repo.write("a.md", "a\n");
  test::BridgeClient bridge;
  const auto reply = bridge.call("git_status", {{"repoPath", repo.path()}});
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply.dump();
  // Compared as exact JSON text, so the key order and the null upstream are part of the answer.
  EXPECT_EQ(reply["value"].dump(),
            R"({"branch":"main","upstream":null,"ahead":0,"behind":0,"changes":[{"path":"a.md","status":"??","staged":false}]})");
  TempDir outside;
  const auto refused = bridge.call("git_diff", {{"repoPath", outside.path()}, {"path", ""}, {"staged", true}});
  EXPECT_EQ(refused["error"], "NOT_A_REPO|" + outside.path() + " 不在 Git 仓库内（请选择仓库目录，或先执行 git init）");
}

TEST(GitBridge, PathWithoutGitGivesTheInstallMessage) {
  Repo repo;
  TempDir empty_bin;
  // PATH holds only an empty folder, so no git can be found for any command.
  test::BridgeClient bridge({.environment = {{"PATH", empty_bin.path()}}});
  const std::string expected = "未找到 git 命令，请先安装 Git 并确保它在 PATH 中";
  EXPECT_EQ(bridge.call("git_status", {{"repoPath", repo.path()}})["error"], expected);
  EXPECT_EQ(bridge.call("git_diff", {{"repoPath", repo.path()}, {"path", ""}, {"staged", false}})["error"], expected);
  EXPECT_EQ(bridge.call("git_commit", {{"repoPath", repo.path()}, {"message", "m"}})["error"], expected);
}

// A stand-in git in `bin`: lists no configuration, says any folder is a
// repository, and answers its subcommand with `subcommand_case`, one case
// of a shell `case` ("commit) ... ;;").
void write_stand_in_git(const TempDir& bin, const std::string& subcommand_case) {
  // The script walks its arguments and the first matching case decides. A config query exits 1, so
  // no configuration is listed. rev-parse prints ".git", so any folder passes as a repository. An
  // argument that matches nothing leads to exit 2.
  write_bytes(bin / "git",
              "#!/bin/sh\n"
              "for argument; do\n"
              "  case \"$argument\" in\n"
              "    config) exit 1 ;;\n"
              "    rev-parse) echo .git; exit 0 ;;\n"
              "    " + subcommand_case + "\n"
              "  esac\n"
              "done\n"
              "exit 2\n");
  // The script must be executable to be found through PATH.
  chmod((bin / "git").c_str(), 0755);
}

TEST(GitBridge, GitSpeakingAnotherLanguageGivesTheGenericCommitFailure) {
  // Refuses the commit in German, as a localised git would.
  TempDir bin;
  // git's commit output is localised, so no text is recognised as "nothing to commit". The reply
  // carries only exit code 1, with nothing after the colon.
  write_stand_in_git(bin, "commit) echo 'Auf Branch main'; echo 'nichts zu committen, Arbeitsverzeichnis unverändert'; exit 1 ;;");
  test::BridgeClient bridge({.environment = {{"PATH", bin.path()}}});
  const auto reply = bridge.call("git_commit", {{"repoPath", bin.path()}, {"message", "Nachricht"}});
  EXPECT_EQ(reply["error"], "git 提交失败（退出码 1）: ");
}

// A folder can come from anywhere with its .git inside: nothing its
// configuration, attributes or hooks name may run, and the commands still
// answer. Each program below leaves a marker file when it runs.

/// A program for the repository to name: leaves the marker, then behaves
/// like `cat` so that git could carry on if it ran.
std::string hostile_program(const TempDir& place) {
  const std::string program = place / "hostile";
  // Records the run by touching "ran", then execs cat with the same arguments.
  write_bytes(program, "#!/bin/sh\ntouch '" + place / "ran" + "'\nexec cat \"$@\"\n");
  chmod(program.c_str(), 0755);
  return program;
}

/// a.md committed as "one", now "two" (same size, so only its content
/// tells); b.md staged. The committed .gitattributes sends every Markdown
/// file through the driver "hostile", which does nothing until configured.
void prepare_work(const Repo& repo) {
  // The attributes are committed first, so a.md and b.md both go through the "hostile" filter and
  // diff driver.
  repo.commit_file(".gitattributes", "*.md filter=hostile diff=hostile\n");
  repo.commit_file("a.md", "one\n");
  repo.write("a.md", "two\n");
  repo.write("b.md", "bee\n");
  repo.git({"add", "b.md"});
}

struct HostileCase {
  const char* name;
  // Arms the repository; from then on only the host's commands touch it.
  void (*arm)(const Repo& repo, const std::string& program);
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const HostileCase hostile_cases[] = {
    {"fsmonitor hook", [](const Repo& repo, const std::string& program) {
       repo.git({"config", "core.fsmonitor", program});
     }},
    {"fsmonitor hook through include.path", [](const Repo& repo, const std::string& program) {
       // include.path is relative to the configuration file, so "more.config" names the file
       // inside .git.
       write_bytes(repo.file(".git/more.config"), "[core]\n\tfsmonitor = " + program + "\n");
       repo.git({"config", "include.path", "more.config"});
     }},
    {"external diff", [](const Repo& repo, const std::string& program) {
       repo.git({"config", "diff.external", program});
     }},
    {"diff driver command", [](const Repo& repo, const std::string& program) {
       repo.git({"config", "diff.hostile.command", program});
     }},
    {"textconv", [](const Repo& repo, const std::string& program) {
       repo.git({"config", "diff.hostile.textconv", program});
     }},
    {"required clean filter", [](const Repo& repo, const std::string& program) {
       repo.git({"config", "filter.hostile.clean", program});
       repo.git({"config", "filter.hostile.required", "true"});
     }},
    {"process filter", [](const Repo& repo, const std::string& program) {
       repo.git({"config", "filter.hostile.process", program});
     }},
    {"filter whose name holds = and blanks", [](const Repo& repo, const std::string& program) {
       // A filter name with "=" set in info/attributes, its section quoted in the included file.
       write_bytes(repo.file(".git/info/attributes"), "*.md filter=x=y\n");
       write_bytes(repo.file(".git/more.config"), "[filter \"x=y\"]\n\tclean = " + program + "\n");
       repo.git({"config", "include.path", "more.config"});
     }},
    {"hooks in .git/hooks", [](const Repo& repo, const std::string& program) {
       for (const char* hook : {"pre-commit", "prepare-commit-msg", "commit-msg", "post-commit",
                                "reference-transaction", "post-index-change"})
         std::filesystem::copy_file(program, repo.file(std::string(".git/hooks/") + hook));
     }},
    {"hooks folder named by core.hooksPath", [](const Repo& repo, const std::string& program) {
       std::filesystem::create_directories(repo.file("elsewhere"));
       std::filesystem::copy_file(program, repo.file("elsewhere/pre-commit"));
       // Keeps the hooks folder out of status, so the expected list of changes stays the same.
       write_bytes(repo.file(".git/info/exclude"), "elsewhere/\n");
       repo.git({"config", "core.hooksPath", repo.file("elsewhere")});
     }},
    {"signing program", [](const Repo& repo, const std::string& program) {
       // Signing makes a commit start gpg.program.
       repo.git({"config", "commit.gpgSign", "true"});
       repo.git({"config", "gpg.program", program});
     }},
};

/// The answer of a reply that should hold text, or the whole reply.
std::string reply_text(const json& reply) {
  // Gives the reply's "value" when it is a string, otherwise the whole reply dumped, so a failure
  // shows up in the message.
  const auto value = reply.find("value");
  return value != reply.end() && value->is_string() ? value->get<std::string>() : reply.dump();
}

class GitHostileRepository : public testing::TestWithParam<HostileCase> {};

TEST_P(GitHostileRepository, NothingTheRepositoryNamesRunsAndTheAnswersStand) {
  Repo repo;
  TempDir place;
  prepare_work(repo);
  GetParam().arm(repo, hostile_program(place));
  test::BridgeClient bridge;

  const auto status = bridge.call("git_status", {{"repoPath", repo.path()}});
  // Dumps the whole reply when it has no value, so an error shows up in the mismatch.
  EXPECT_EQ(status.contains("value") ? status["value"].dump() : status.dump(),
            R"({"branch":"main","upstream":null,"ahead":0,"behind":0,"changes":[)"
            R"({"path":"a.md","status":"M","staged":false},{"path":"b.md","status":"A","staged":true}]})");
  const auto diff = reply_text(bridge.call("git_diff", {{"repoPath", repo.path()}, {"path", "a.md"}, {"staged", false}}));
  // The diff shows the real contents. A filter or textconv that ran, or was skipped with an error,
  // would change or stop this.
  EXPECT_NE(diff.find("-one\n+two\n"), std::string::npos) << diff;
  const auto staged = reply_text(bridge.call("git_diff", {{"repoPath", repo.path()}, {"path", ""}, {"staged", true}}));
  EXPECT_NE(staged.find("+bee\n"), std::string::npos) << staged;
  const auto commit = reply_text(bridge.call("git_commit", {{"repoPath", repo.path()}, {"message", "hostile"}}));
  EXPECT_TRUE(commit.ends_with(" hostile")) << commit;
  // b.md is in HEAD's tree, so the commit really happened.
  EXPECT_NE(repo.git({"ls-tree", "--name-only", "HEAD"}).find("b.md"), std::string::npos);

  // Checked last, after every command the bridge ran.
  EXPECT_FALSE(std::filesystem::exists(place / "ran")) << "a program named by the repository ran";
}

INSTANTIATE_TEST_SUITE_P(EachWayToNameAProgram, GitHostileRepository, testing::ValuesIn(hostile_cases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST(GitHostileFolder, LazyFetchOfAPartialCloneStartsNoTransport) {
  TempDir place;
  Repo upstream(place / "upstream");
  upstream.commit_file("a.md", "one\n");
  upstream.git({"config", "uploadpack.allowFilter", "true"});
  run_git_in(place.path(), {"-c", "protocol.file.allow=always", "clone", "-q", "--no-checkout", "--filter=blob:none",
                            "file://" + upstream.path(), place / "partial"});
  const std::string clone = place / "partial";
  // The reset builds an index from the trees alone, without needing any blob.
  run_git_in(clone, {"reset", "-q"});       // an index from the trees alone
  write_bytes(clone + "/a.md", "two\n");  // its committed text was never fetched
  // A fetch of the missing blob would run this on the local side.
  run_git_in(clone, {"config", "remote.origin.uploadpack", hostile_program(place)});
  run_git_in(clone, {"config", "protocol.file.allow", "always"});

  test::BridgeClient bridge;
  // Status still answers the branch without the missing blob.
  EXPECT_EQ(bridge.call("git_status", {{"repoPath", clone}})["value"]["branch"], "main");
  const auto diff = bridge.call("git_diff", {{"repoPath", clone}, {"path", "a.md"}, {"staged", false}});
  // Without the blob there is no diff to show; git says why.
  EXPECT_EQ(diff.value("error", "").rfind("读取 Git 差异失败: ", 0), 0u) << diff.dump();
  EXPECT_FALSE(std::filesystem::exists(place / "ran")) << "the fetch ran the repository's upload-pack";
}

TEST(GitHostileFolder, SubmoduleFiltersDoNotRunEvenWhenGitmodulesAsksForDirtyChecks) {
  TempDir place;
  Repo inner(place / "inner");
  inner.commit_file(".gitattributes", "*.md filter=hostile\n");
  inner.commit_file("a.md", "one\n");
  Repo outer(place / "outer");
  // protocol.file.allow is needed for git to clone the local path into the submodule.
  outer.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path(), "sub"});
  // "ignore = none" asks status to check the submodule's work tree for changes.
  outer.commit_file(".gitmodules", "[submodule \"sub\"]\n\tpath = sub\n\turl = " + inner.path() + "\n\tignore = none\n");
  // The submodule's own configuration, kept under the outer .git, names the
  // filter; the outer configuration need not know the submodule at all.
  run_git_in(outer.file("sub"), {"config", "filter.hostile.clean", hostile_program(place)});
  // Drops the outer configuration's section for the submodule, leaving only .gitmodules to
  // describe it.
  outer.git({"config", "--remove-section", "submodule.sub"});
  write_bytes(outer.file("sub/a.md"), "two\n");

  test::BridgeClient bridge;
  const auto status = bridge.call("git_status", {{"repoPath", outer.path()}});
  // The submodule's edited a.md is not reported: status stays empty instead of running the filter
  // to find out.
  EXPECT_EQ(status["value"]["changes"], json::array()) << status.dump();
  const auto diff = bridge.call("git_diff", {{"repoPath", outer.path()}, {"path", ""}, {"staged", false}});
  EXPECT_EQ(diff["value"], "") << diff.dump();
  // With no change reported, the commit finds nothing to commit.
  EXPECT_EQ(bridge.call("git_commit", {{"repoPath", outer.path()}, {"message", "m"}})["error"],
            "NOTHING_TO_COMMIT|没有需要提交的改动（工作区干净，或改动尚未暂存）");
  EXPECT_FALSE(std::filesystem::exists(place / "ran")) << "the submodule's filter ran";
}

TEST(GitHostileFolder, RepositoryThatMakesGitWaitForeverCannotHoldTheTaskWorkers) {
  // A named pipe where git reads the attributes: no program, yet git waits
  // for a writer that never comes.
  Repo stuck;
  stuck.commit_file("a.md", "one\n");
  stuck.write("a.md", "two\n");
  // A named pipe as .gitattributes: git opens it to read and blocks with no writer.
  ASSERT_EQ(mkfifo(stuck.file(".gitattributes").c_str(), 0644), 0);
  Repo healthy;
  healthy.write("new.md", "n\n");

  test::BridgeClient bridge;
  // As many as the bridge has task workers, and one more behind them.
  std::vector<long> hung;
  // Two rounds of status and diff: four requests on the stuck repository.
  for (int i = 0; i < 2; ++i) {
    hung.push_back(bridge.send("git_status", {{"repoPath", stuck.path()}}));
    hung.push_back(bridge.send("git_diff", {{"repoPath", stuck.path()}, {"path", ""}, {"staged", false}}));
  }
  const long behind = bridge.send("git_status", {{"repoPath", healthy.path()}});
  for (long id : hung) {
    // Each stuck request must end with the 30 second timeout message; 120 s leaves room for the
    // requests queued behind.
    const auto reply = bridge.wait_reply(id, 120s);
    const std::string message = reply.value("error", "");
    EXPECT_TRUE(message == "git status 超时（超过 30 秒），进程已终止；请检查仓库规模或其中是否有读不完的文件" ||
                message == "git diff 超时（超过 30 秒），进程已终止；请检查仓库规模或其中是否有读不完的文件")
        << reply.dump();
  }
  // The healthy repository's request, sent after the stuck ones, still succeeds once the stuck
  // ones are killed.
  EXPECT_TRUE(bridge.wait_reply(behind, 120s)["ok"].get<bool>());
}

TEST(GitRunner, OutputBeyondTheLimitStopsGit) {
  // Prints an 80 MiB diff.
  TempDir bin;
  // 83886080 bytes is 80 × 1024 × 1024. head takes that many zero bytes and tr turns them into
  // '+', well over the 64 MiB limit.
  write_stand_in_git(bin, "diff) head -c 83886080 /dev/zero | tr '\\0' +; exit 0 ;;");
  // /usr/bin and /bin stay on PATH so the script can find head and tr.
  test::BridgeClient bridge({.environment = {{"PATH", bin.path() + ":/usr/bin:/bin"}}});
  const auto reply = bridge.call("git_diff", {{"repoPath", bin.path()}, {"path", ""}, {"staged", false}}, 60s);
  // substr keeps a failure message from printing the whole oversized reply.
  EXPECT_EQ(reply["error"], "git diff 输出过大（超过 64 MiB），进程已终止") << reply.dump().substr(0, 300);
}

}  // namespace
}  // namespace qv
