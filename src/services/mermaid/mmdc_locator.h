#pragma once
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/result.h"

namespace qv {

/// Answers whether a path names an existing regular file (links followed).
using RegularFileTest = std::function<bool(const std::string& path)>;

/// Linux: the first directory of the PATH value (split at ":", empty entries
/// skipped) that holds an executable regular file named "mmdc".
std::optional<std::string> find_mmdc_on_path(const std::optional<std::string>& path_variable);

/// Windows: the PATH value split at ";" (quotes around an entry removed,
/// empty entries skipped); in each directory, in order, the names
/// "mmdc.cmd", "mmdc.exe", "mmdc.bat"; the first regular file wins.
std::optional<std::string> find_mmdc_on_windows_path(const std::optional<std::string>& path_variable,
                                                     const RegularFileTest& is_regular_file);

/// A program found for rendering.
struct MmdcProgram {
  std::string path;
};

/// The program a render would use: the configured sidecar path when it is
/// set (trimmed; it must name a regular file, never falls back to PATH),
/// otherwise mmdc found on PATH. Answers the program or the failure coded
/// "MMDC_UNAVAILABLE".
Result<MmdcProgram> resolve_mmdc(const std::optional<std::string>& sidecar,
                                 const std::optional<std::string>& path_variable);

/// What the settings dialog shows: the program `resolve_mmdc` would use, or
/// nothing. Never fails.
std::optional<std::string> detect_mmdc(const std::optional<std::string>& sidecar,
                                       const std::optional<std::string>& path_variable);

}  // namespace qv
