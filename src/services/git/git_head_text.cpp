#include "services/git/git_head_text.h"

#include <filesystem>
#include <system_error>

#include "platform/text.h"
#include "services/git/git_runner.h"
#include "services/git/git_text.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

/// `path` relative to the work tree's top, with "/" separators; nothing when it lies outside.
std::optional<std::string> path_in_work_tree(const fs::path& top, const std::string& repo_path, const std::string& path) {
  std::error_code error;
  const fs::path given = fs::path(path).is_absolute() ? fs::path(path) : fs::path(repo_path) / path;
  const fs::path file = fs::weakly_canonical(given, error);
  if (error) return std::nullopt;
  const fs::path root = fs::weakly_canonical(top, error);
  if (error) return std::nullopt;
  const fs::path relative = file.lexically_relative(root);
  if (relative.empty() || *relative.begin() == ".." || relative == ".") return std::nullopt;
  return relative.generic_string();
}

bool succeeds(const std::string& repo_path, const std::vector<std::string>& arguments) {
  auto run = run_git(repo_path, arguments);
  const auto* result = std::get_if<GitOutput>(&run);
  return result && result->exit_code == 0;
}

/// git's own test for binary content: a NUL byte among the first 8000.
bool looks_binary(std::string_view bytes) { return bytes.substr(0, 8000).find('\0') != std::string_view::npos; }

}  // namespace

Result<HeadText> git_head_text(const std::string& repo_path, const std::string& path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  auto top = work_tree_top(repo_path);
  if (auto* failure = std::get_if<Failure>(&top)) return *failure;
  const auto relative = path_in_work_tree(std::get<std::string>(top), repo_path, path);
  if (!relative) return Failure{"文件不在仓库的工作区内：" + path};
  if (!has_commits(repo_path)) return HeadText{};
  // "HEAD:./x" names x relative to the folder git runs in; the top is
  // given explicitly so a file name starting with "./" or ":" stays a name.
  const std::string object = "HEAD:" + *relative;
  // --filters gives the text as a checkout writes it (line endings
  // included), so an untouched block compares equal to the file on disk.
  auto run = run_git(repo_path, {"cat-file", "--filters", object});
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  auto& result = std::get<GitOutput>(run);
  if (result.exit_code != 0) {
    // Most often the file is new; only when HEAD does hold it is the read a failure.
    if (!succeeds(repo_path, {"cat-file", "-e", object})) return HeadText{};
    return Failure{"读取已提交的文件失败: " + trimmed_text(result.error_output)};
  }
  if (looks_binary(result.output)) return Failure{"不是文本文件，无法与提交比较：" + path};
  return HeadText{true, lossy_utf8(result.output)};
}

}  // namespace qv
