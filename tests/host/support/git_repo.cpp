/*
 * Gives the Git tests real repositories and a git that ignores the user's setup. A global test
 * environment, registered while the program starts, points HOME and the XDG folders at a throwaway
 * folder and clears system configuration and the variables that pick a repository, before any test
 * runs. run_git_in runs `git -C dir` through run_process and fails the current test on a nonzero
 * exit. Repo either makes its own temporary folder or adopts a given path, then sets it up with
 * branch main and an identity so that commits work at once.
 */
#include "support/git_repo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/process.h"

namespace qv {

void PrintTo(const GitChange& change, std::ostream* out) {
  *out << "(" << change.path << ", " << change.status << ", " << (change.staged ? "staged" : "worktree") << ")";
}

}  // namespace qv

namespace qv::test {
namespace {

class IsolatedGitEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<TempDir>();
    // These variables change this process's environment, so the git commands started after SetUp
    // find the private home rather than the user's.
    setenv("HOME", home_->path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (*home_ / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (*home_ / "cache").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("LC_ALL", "C", 1);
    unsetenv("LANGUAGE");
    unsetenv("GIT_DIR");
    unsetenv("GIT_WORK_TREE");
    // Folders made for "outside any repository" must stay outside, even if
    // the temporary folder itself happens to sit inside a work tree.
    setenv("GIT_CEILING_DIRECTORIES", std::filesystem::temp_directory_path().c_str(), 1);
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<TempDir> home_;
};
// gtest takes ownership of the environment; the variable exists only so that registration happens
// during static initialisation.
const auto* const isolated_git = testing::AddGlobalTestEnvironment(new IsolatedGitEnvironment);

}  // namespace

std::string run_git_in(const std::string& dir, std::initializer_list<std::string> arguments) {
  ProcessRequest request;
  request.program = "git";
  request.arguments = {"-C", dir};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  const auto outcome = run_process(request);
  // The message names the git subcommand (the first argument) and adds git's standard error.
  EXPECT_EQ(outcome.exit_code, 0) << "git " << *(arguments.begin()) << ": " << outcome.error_output;
  return outcome.output;
}

// owned_ is declared before path_, so it is built first and path_ can copy its path. With the
// other constructor owned_ stays empty and the folder is left in place.
Repo::Repo() : owned_(std::make_unique<TempDir>()), path_(owned_->path()) { init(); }

Repo::Repo(std::string path) : path_(std::move(path)) { init(); }

void Repo::write(const std::string& name, const std::string& text) const {
  // Creating the parent first lets names such as "sub/a.md" be written into folders that do not
  // exist yet.
  std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
  write_bytes(file(name), text);
}

void Repo::commit_file(const std::string& name, const std::string& text) const {
  write(name, text);
  git({"add", "--", name});
  git({"commit", "-q", "-m", "add " + name});
}

void Repo::init() const {
  std::filesystem::create_directories(path_);
  // `-b main` fixes the branch name whatever the installed git's default is. Turning off commit
  // signing keeps commits from needing a key.
  git({"init", "-q", "-b", "main"});
  git({"config", "user.name", "Test User"});
  git({"config", "user.email", "test@example.invalid"});
  git({"config", "commit.gpgsign", "false"});
}

}  // namespace qv::test
