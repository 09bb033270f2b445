/*
 * Creates directory trees and tests for paths, refusing any path that holds a NUL byte before it
 * reaches the system calls.
 */
#include "services/files/paths.h"

#include <sys/stat.h>

#include <filesystem>

#include "services/files/path_text.h"

namespace qv {

Outcome create_directory_tree(const std::string& path) {
  const auto failure = [&path](const std::string& error) {
    return Failure{"创建目录失败 " + path_text(path) + ": " + error};
  };
  if (contains_nul(path)) return failure(nul_in_path_text);
  std::error_code error;
  // This overload reports failure through `error` instead of throwing.
  std::filesystem::create_directories(path, error);
  if (error) return failure(error.message());
  return Done{};
}

bool path_exists(const std::string& path) {
  struct stat details {};
  return !contains_nul(path) && ::stat(path.c_str(), &details) == 0;
}

}  // namespace qv
