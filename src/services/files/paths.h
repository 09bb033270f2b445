#pragma once
#include <string>

#include "lib/result.h"

namespace qv {

/// Creates the directory and every missing ancestor; an existing directory
/// is success. Answers done, or "创建目录失败 {path}: {error}" (for
/// example when a file of that name exists).
Outcome create_directory_tree(const std::string& path);

/// True when the path's details can be read with links followed: an
/// existing file or directory. A dangling link is false. Never fails.
bool path_exists(const std::string& path);

}  // namespace qv
