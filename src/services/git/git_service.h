#pragma once
#include <string>
#include <variant>

#include "services/git/git_runner.h"
#include "services/git/git_status.h"

namespace qv {

/// The repository's branch, upstream, ahead/behind counts and changes.
Result<GitStatus> git_status(const std::string& repo_path);

/// The diff text of the work tree (or of the index when `staged`), limited
/// to `path` (relative to the work tree's top, as status prints it) when it
/// is not blank; empty when nothing differs.
Result<std::string> git_diff(const std::string& repo_path, const std::string& path, bool staged);

/// Commits what is staged with the trimmed message; answers
/// "{short hash} {subject}", or just the subject when the hash cannot be read.
Result<std::string> git_commit(const std::string& repo_path, const std::string& message);

/// The first line of an already trimmed commit message, trimmed.
std::string commit_subject(std::string_view trimmed_message);

/// Whether git's (English) answer to a failed commit says nothing was staged.
bool says_nothing_to_commit(std::string_view output, std::string_view trimmed_error_output);

}  // namespace qv
