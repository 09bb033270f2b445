#include "services/git/git_staging.h"

#include "services/git/git_runner.h"
#include "services/git/git_text.h"

namespace qv {

namespace {

// A path the page sends names one file as the user sees it: "*.md" or
// ":(top)" must not widen into a pattern or pathspec magic.
const GitRunOptions literal_paths{.environment = {{"GIT_LITERAL_PATHSPECS", "1"}}};

Outcome run_step(const std::string& repo_path, const std::vector<std::string>& arguments, const std::string& what) {
  auto run = run_git(repo_path, arguments, literal_paths);
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  const auto& result = std::get<GitOutput>(run);
  if (result.exit_code != 0)
    return Failure{what + "失败: " + trimmed_text(result.error_output)};
  return {};
}

/// The work tree's top, where a path as status prints it is to be read.
Result<std::string> top_for(const std::string& repo_path, const std::string& path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  if (trim_whitespace(path).empty()) return Failure{"文件路径不能为空"};
  return work_tree_top(repo_path);
}

}  // namespace

Outcome git_stage(const std::string& repo_path, const std::string& path) {
  auto top = top_for(repo_path, path);
  if (auto* failure = std::get_if<Failure>(&top)) return *failure;
  return run_step(std::get<std::string>(top), {"add", "-A", "--", path}, "暂存 " + path + " ");
}

Outcome git_unstage(const std::string& repo_path, const std::string& path) {
  auto top = top_for(repo_path, path);
  if (auto* failure = std::get_if<Failure>(&top)) return *failure;
  const std::string& root = std::get<std::string>(top);
  const std::string what = "取消暂存 " + path + " ";
  if (has_commits(root)) return run_step(root, {"reset", "-q", "HEAD", "--", path}, what);
  return run_step(root, {"rm", "--cached", "-q", "-r", "--", path}, what);
}

Outcome git_stage_all(const std::string& repo_path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  return run_step(repo_path, {"add", "-A"}, "暂存全部改动");
}

}  // namespace qv
