#include "services/git/git_staging.h"

#include "platform/text.h"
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
    return Failure{what + "失败: " + std::string(trim_whitespace(lossy_utf8(result.error_output)))};
  return {};
}

Result<std::string> checked_path(const std::string& path) {
  const std::string_view wanted = trim_whitespace(path);
  if (wanted.empty()) return Failure{"文件路径不能为空"};
  return std::string(wanted);
}

bool has_commits(const std::string& repo_path) {
  auto run = run_git(repo_path, {"rev-parse", "--verify", "-q", "HEAD"});
  const auto* result = std::get_if<GitOutput>(&run);
  return result && result->exit_code == 0;
}

}  // namespace

Outcome git_stage(const std::string& repo_path, const std::string& path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  auto wanted = checked_path(path);
  if (auto* failure = std::get_if<Failure>(&wanted)) return *failure;
  return run_step(repo_path, {"add", "-A", "--", std::get<std::string>(wanted)}, "暂存 " + path + " ");
}

Outcome git_unstage(const std::string& repo_path, const std::string& path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  auto wanted = checked_path(path);
  if (auto* failure = std::get_if<Failure>(&wanted)) return *failure;
  const std::string& file = std::get<std::string>(wanted);
  const std::string what = "取消暂存 " + path + " ";
  if (has_commits(repo_path)) return run_step(repo_path, {"reset", "-q", "HEAD", "--", file}, what);
  return run_step(repo_path, {"rm", "--cached", "-q", "-r", "--", file}, what);
}

Outcome git_stage_all(const std::string& repo_path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  return run_step(repo_path, {"add", "-A"}, "暂存全部改动");
}

}  // namespace qv
