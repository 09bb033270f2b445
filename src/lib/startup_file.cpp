/*
 * Resolves the first non-option argument into an absolute, lexically normal path, then uses stat
 * to sort it into an existing file, a new file in an existing folder, or a path with a problem.
 * StartupFileSlot hands that result out once, under its mutex.
 */
#include "lib/startup_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qv {

std::optional<StartupFile> StartupFileSlot::take() {
  std::lock_guard lock(mutex_);
  auto value = std::move(file_);
  // Moving out of an optional leaves it engaged with a moved-from value, so reset is what makes
  // every later take answer nothing.
  file_.reset();
  return value;
}

std::string absolute_path(std::string_view path, const PathBase& base) {
  namespace fs = std::filesystem;
  fs::path named{std::string(path)};
  bool tilde = base.home && (path == "~" || path.starts_with("~/"));
  // For "~" the remainder is empty and the result is the home folder itself; for "~/notes.md" the
  // two leading characters are dropped, giving home/notes.md.
  if (tilde) named = fs::path(*base.home) / std::string(path.substr(path.size() > 1 ? 2 : 1));
  if (named.is_relative()) named = fs::path(base.working_dir) / named;
  auto normal = named.lexically_normal().string();
  // "/a/b/" names the same as "/a/b"; the page compares paths as text.
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

namespace {

StartupFile classify(std::string path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return {path, false, path + " 是一个目录，不是文件"};
    return {std::move(path), false, std::nullopt};
  }
  // errno is saved at once; only a missing entry (ENOENT) goes on to the folder check, and any
  // other stat failure becomes the problem.
  int error = errno;
  if (error != ENOENT) return {path, false, "无法读取文件 " + path + ": " + std::strerror(error)};
  auto folder = std::filesystem::path(path).parent_path().string();
  struct stat folder_info {};
  if (::stat(folder.c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode))
    return {path, false, "无法新建文件 " + path + ": 文件夹 " + folder + " 不存在"};
  return {std::move(path), true, std::nullopt};
}

}  // namespace

std::optional<StartupFile> startup_file_from_arguments(const std::vector<std::string>& argv, const PathBase& base) {
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const auto& arg = argv[i];
    if (arg.empty() || arg.front() == '-') continue;
    return classify(absolute_path(arg, base));
  }
  return std::nullopt;
}

}  // namespace qv
