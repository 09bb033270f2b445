#include "services/git/git_service.h"

#include <array>

#include "platform/text.h"
#include "services/git/git_text.h"

namespace qv {

namespace {

constexpr std::chrono::seconds git_commit_time_limit{60};

}  // namespace

Result<GitStatus> git_status(const std::string& repo_path) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  // The page polls every few seconds; without this, status would take the
  // index lock to refresh stat data and the user's own git commands could
  // fail with "index.lock exists" while a poll runs.
  auto run = run_git(repo_path, {"-c", "core.quotepath=false", "status", "--porcelain=v1", "--branch"},
                     {.environment = {{"GIT_OPTIONAL_LOCKS", "0"}}});
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  const auto& result = std::get<GitOutput>(run);
  if (result.exit_code != 0) return Failure{"读取 Git 状态失败: " + trimmed_text(result.error_output)};
  return parse_porcelain_status(lossy_utf8(result.output));
}

Result<std::string> git_diff(const std::string& repo_path, const std::string& path, bool staged) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  std::vector<std::string> arguments = {"-c", "core.quotepath=false", "diff", "--no-color"};
  if (staged) arguments.push_back("--cached");
  const std::string_view wanted = trim_whitespace(path);
  std::string run_in = repo_path;
  if (!wanted.empty()) {
    arguments.push_back("--");
    arguments.emplace_back(wanted);
    // Status prints paths from the work tree's top, which is not where a
    // document in a subfolder would have git look for them.
    auto top = work_tree_top(repo_path);
    if (auto* failure = std::get_if<Failure>(&top)) return *failure;
    run_in = std::get<std::string>(top);
  }
  // The path names one file as status printed it; a name such as ":(top)"
  // or "*.md" must not turn into pathspec magic or a pattern.
  auto run = run_git(run_in, arguments, {.environment = {{"GIT_LITERAL_PATHSPECS", "1"}}});
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  const auto& result = std::get<GitOutput>(run);
  if (result.exit_code != 0) return Failure{"读取 Git 差异失败: " + trimmed_text(result.error_output)};
  return lossy_utf8(result.output);
}

std::string commit_subject(std::string_view trimmed_message) {
  std::string_view line = trimmed_message.substr(0, trimmed_message.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(trim_whitespace(line));
}

bool says_nothing_to_commit(std::string_view output, std::string_view trimmed_error_output) {
  std::string combined(output);
  combined += '\n';
  combined += trimmed_error_output;
  const std::string lowered = ascii_lower(combined);
  static constexpr std::array<std::string_view, 4> phrases = {
      "nothing to commit", "nothing added to commit", "no changes added to commit", "no changes detected"};
  for (auto phrase : phrases)
    if (lowered.find(phrase) != std::string::npos) return true;
  return false;
}

Result<std::string> git_commit(const std::string& repo_path, const std::string& message) {
  if (auto failure = ensure_repo(repo_path)) return *failure;
  const std::string trimmed(trim_whitespace(message));
  if (trimmed.empty()) return Failure{"提交信息不能为空"};
  // A commit also rewrites the index of a large work tree.
  auto run = run_git(repo_path, {"commit", "-m", trimmed}, {.environment = {}, .time_limit = git_commit_time_limit});
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  const auto& result = std::get<GitOutput>(run);
  if (result.exit_code != 0) {
    const std::string error_text = trimmed_text(result.error_output);
    if (says_nothing_to_commit(lossy_utf8(result.output), error_text))
      return Failure{"没有需要提交的改动（工作区干净，或改动尚未暂存）", "NOTHING_TO_COMMIT"};
    return Failure{"git 提交失败（退出码 " + std::to_string(result.exit_code) + "）: " + error_text};
  }
  std::string hash;
  auto head = run_git(repo_path, {"rev-parse", "--short", "HEAD"});
  if (const auto* output = std::get_if<GitOutput>(&head); output && output->exit_code == 0)
    hash = trimmed_text(output->output);
  return std::string(trim_whitespace(hash + " " + commit_subject(trimmed)));
}

}  // namespace qv
