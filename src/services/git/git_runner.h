#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lib/result.h"

namespace qv {

/// What one finished `git` run printed, as raw bytes.
struct GitOutput {
  int exit_code = 0;  // -1 when git was ended by a signal
  std::string output;
  std::string error_output;
};

/// Extra variables for one run, added to the inherited environment.
using GitEnvironment = std::vector<std::pair<std::string, std::string>>;

/// How long one git run may take unless its call says otherwise: enough
/// for the status of a large work tree, short enough that a repository
/// which makes git wait forever cannot hold a task worker.
inline constexpr std::chrono::seconds git_time_limit{30};

/// The most that one git run may print (both outputs together); a larger
/// diff is not shown.
inline constexpr std::size_t git_output_limit = std::size_t{64} << 20;

struct GitRunOptions {
  GitEnvironment environment;
  std::chrono::seconds time_limit = git_time_limit;
};

/// Runs `git -C {repo_path} {arguments...}` found through PATH, with standard
/// input closed and both outputs captured, and waits for it. `arguments` are
/// optional "-c name=value" pairs, then the subcommand and its own arguments.
///
/// The run is hardened (see git_hardening.h): before a subcommand that can
/// reach the work tree, the index or a missing object, a `git config` run
/// lists the filter drivers, submodules and transports that the
/// repository's configuration names, and the run switches each of them off,
/// together with every other way for the repository to make git start a
/// program. No shell is involved.
///
/// Fails when git cannot be started or waited for, runs longer than the
/// time limit or prints more than `git_output_limit` (git is then killed
/// with everything it started); a non-zero exit code is an answer, not a
/// failure. When the listing itself exits with an error, its outcome is
/// the answer and the run does not happen.
Result<GitOutput> run_git(const std::string& repo_path, const std::vector<std::string>& arguments,
                          const GitRunOptions& options = {});

/// Checks that `repo_path` lies inside a Git work tree or repository.
/// Answers the failure (with the code "NOT_A_REPO" when it does not), or
/// nothing when it does.
std::optional<Failure> ensure_repo(const std::string& repo_path);

/// The top folder of the work tree holding `repo_path`: where the paths
/// that status prints are relative to.
Result<std::string> work_tree_top(const std::string& repo_path);

/// Whether the repository holding `repo_path` has a commit at HEAD.
bool has_commits(const std::string& repo_path);

/// The "NOT_A_REPO" failure quoting the path as received.
Failure not_a_repo(const std::string& repo_path);

}  // namespace qv
