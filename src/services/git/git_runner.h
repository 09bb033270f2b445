#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

/// A Git command's failure as the bridge shows it: one message string,
/// possibly beginning with a code such as "NOT_A_REPO|".
struct GitFailure {
  std::string message;
};

/// What one finished `git` run printed, as raw bytes.
struct GitOutput {
  int exit_code = 0;  // -1 when git was ended by a signal
  std::string output;
  std::string error_output;
};

/// Extra variables for one run, added to the inherited environment.
using GitEnvironment = std::vector<std::pair<std::string, std::string>>;

/// Runs `git -C {repo_path} {arguments...}` found through PATH, with standard
/// input closed and both outputs captured, and waits for it. No shell is
/// involved and no time limit applies. Fails only when git cannot be started
/// or waited for; a non-zero exit code is an answer, not a failure.
std::variant<GitOutput, GitFailure> run_git(const std::string& repo_path, const std::vector<std::string>& arguments,
                                            const GitEnvironment& environment = {});

/// Checks that `repo_path` lies inside a Git work tree or repository.
/// Answers the failure (with the "NOT_A_REPO|" code when it does not), or
/// nothing when it does.
std::optional<GitFailure> ensure_repo(const std::string& repo_path);

/// The "NOT_A_REPO|..." message quoting the path as received.
std::string not_a_repo_message(const std::string& repo_path);

}  // namespace qv
