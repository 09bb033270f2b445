#pragma once
#include <string>

#include "lib/result.h"

namespace qv {

/// A file as the last commit holds it.
struct HeadText {
  /// False when HEAD does not hold the file: a new file, or no commit yet.
  bool tracked = false;
  /// The committed text with the work tree's line endings; empty when not tracked.
  std::string text;
};

/// The text of `path` (absolute, or relative to `repo_path`) at HEAD of the
/// repository holding `repo_path`. Fails for a path outside that
/// repository's work tree and for a file that is not text.
Result<HeadText> git_head_text(const std::string& repo_path, const std::string& path);

}  // namespace qv
