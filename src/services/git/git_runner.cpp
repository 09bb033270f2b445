#include "services/git/git_runner.h"

#include <cerrno>

#include "platform/process.h"

namespace qv {

namespace {
constexpr const char* git_missing_message = "未找到 git 命令，请先安装 Git 并确保它在 PATH 中";
}  // namespace

std::string not_a_repo_message(const std::string& repo_path) {
  return "NOT_A_REPO|" + repo_path + " 不在 Git 仓库内（请选择仓库目录，或先执行 git init）";
}

std::variant<GitOutput, GitFailure> run_git(const std::string& repo_path, const std::vector<std::string>& arguments,
                                            const GitEnvironment& environment) {
  ProcessRequest request;
  request.program = "git";
  request.arguments.reserve(arguments.size() + 2);
  request.arguments.push_back("-C");
  request.arguments.push_back(repo_path);
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.environment = environment;
  ProcessOutcome outcome = run_process(request);
  switch (outcome.state) {
    case ProcessOutcome::State::not_started:
      if (outcome.start_errno == ENOENT) return GitFailure{git_missing_message};
      return GitFailure{"执行 git 失败: " + outcome.start_error};
    case ProcessOutcome::State::timed_out:  // no limit is set; kept for completeness
      return GitFailure{"执行 git 失败: 超时"};
    case ProcessOutcome::State::signalled:
    case ProcessOutcome::State::exited:
      break;
  }
  const int code = outcome.state == ProcessOutcome::State::exited ? outcome.exit_code : -1;
  return GitOutput{code, std::move(outcome.output), std::move(outcome.error_output)};
}

std::optional<GitFailure> ensure_repo(const std::string& repo_path) {
  // git treats `-C ""` as "stay where you are", which would answer for the
  // host's own working folder instead of the one the user chose.
  if (repo_path.empty()) return GitFailure{not_a_repo_message(repo_path)};
  auto run = run_git(repo_path, {"rev-parse", "--git-dir"});
  if (auto* failure = std::get_if<GitFailure>(&run)) return *failure;
  if (std::get<GitOutput>(run).exit_code != 0) return GitFailure{not_a_repo_message(repo_path)};
  return std::nullopt;
}

}  // namespace qv
