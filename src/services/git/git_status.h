#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"

namespace qv {

/// One side of one changed path. A path changed in both the index and the
/// work tree appears twice, index side first.
struct GitChange {
  std::string path;    // relative to the top, "/" separators, without git's C-style quoting
  std::string status;  // one status letter, or "??" for an untracked path
  bool staged = false; // index side

  bool operator==(const GitChange&) const = default;
};

struct GitStatus {
  std::string branch;                   // "HEAD" when detached, empty when git printed no branch line
  std::optional<std::string> upstream;  // none when the branch tracks nothing
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<GitChange> changes;       // in git's order

  bool operator==(const GitStatus&) const = default;
};

/// Reads the output of `git status --porcelain=v1 --branch`. Never fails:
/// lines it does not recognise are skipped, so a newer git that adds lines
/// still yields what can be read.
GitStatus parse_porcelain_status(std::string_view output);

/// The bridge records {"branch","upstream","ahead","behind","changes":[{"path","status","staged"}]}.
json to_json(const GitStatus& status);

}  // namespace qv
