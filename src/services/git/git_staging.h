#pragma once
#include <string>

#include "lib/result.h"

namespace qv {

/// Stages one file (a change, a new file or a deletion). `path` is relative
/// to the work tree's top, as status prints it, or absolute, and is taken
/// literally: no pattern, no pathspec magic, never an option.
Outcome git_stage(const std::string& repo_path, const std::string& path);

/// Takes one file back out of the index: to its committed state, or out of
/// the index altogether in a repository without commits.
Outcome git_unstage(const std::string& repo_path, const std::string& path);

/// Stages every change of the work tree, new and deleted files included.
Outcome git_stage_all(const std::string& repo_path);

}  // namespace qv
