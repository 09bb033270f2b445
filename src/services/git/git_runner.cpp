#include "services/git/git_runner.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "platform/process.h"
#include "services/git/git_hardening.h"

namespace qv {

namespace {

constexpr const char* git_missing_message = "未找到 git 命令，请先安装 Git 并确保它在 PATH 中";

// The subcommand follows the "-c name=value" pairs.
std::size_t subcommand_index(const std::vector<std::string>& arguments) {
  std::size_t index = 0;
  while (index + 1 < arguments.size() && arguments[index] == "-c") index += 2;
  return index;
}

Result<GitOutput> run_hardened(const std::string& repo_path,
                                                 const std::vector<std::string>& arguments,
                                                 const GitRunOptions& options,
                                                 const std::vector<std::pair<std::string, std::string>>& overrides) {
  const std::size_t subcommand_at = subcommand_index(arguments);
  const std::string subcommand = subcommand_at < arguments.size() ? arguments[subcommand_at] : std::string();

  ProcessRequest request;
  request.program = "git";
  const auto& global = git_hardening::global_arguments();
  request.arguments.assign(global.begin(), global.end());
  request.arguments.push_back("-C");
  request.arguments.push_back(repo_path);
  const auto split = arguments.begin() + static_cast<std::ptrdiff_t>(std::min(subcommand_at + 1, arguments.size()));
  request.arguments.insert(request.arguments.end(), arguments.begin(), split);
  for (auto& flag : git_hardening::subcommand_flags(subcommand)) request.arguments.push_back(std::move(flag));
  request.arguments.insert(request.arguments.end(), split, arguments.end());

  request.environment = options.environment;
  // Nothing may wait for a person at a terminal, and transports count as
  // not asked for by the user.
  request.environment.emplace_back("GIT_TERMINAL_PROMPT", "0");
  request.environment.emplace_back("GIT_PROTOCOL_FROM_USER", "0");
  // Names chosen by the repository may hold "=" and would be cut short by
  // "-c"; these variables carry key and value apart, with the same rank.
  if (!overrides.empty()) {
    request.environment.emplace_back("GIT_CONFIG_COUNT", std::to_string(overrides.size()));
    for (std::size_t i = 0; i < overrides.size(); ++i) {
      request.environment.emplace_back("GIT_CONFIG_KEY_" + std::to_string(i), overrides[i].first);
      request.environment.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(i), overrides[i].second);
    }
  }
  request.timeout = options.time_limit;
  request.output_limit = git_output_limit;

  ProcessOutcome outcome = run_process(request);
  const std::string shown = subcommand.empty() ? std::string("git") : "git " + subcommand;
  switch (outcome.state) {
    case ProcessOutcome::State::not_started:
      if (outcome.start_errno == ENOENT) return Failure{git_missing_message};
      return Failure{"执行 git 失败: " + outcome.start_error};
    case ProcessOutcome::State::timed_out:
      return Failure{shown + " 超时（超过 " + std::to_string(options.time_limit.count()) +
                        " 秒），进程已终止；请检查仓库规模或其中是否有读不完的文件"};
    case ProcessOutcome::State::output_too_large:
      return Failure{shown + " 输出过大（超过 " + std::to_string(git_output_limit >> 20) + " MiB），进程已终止"};
    case ProcessOutcome::State::signalled:
    case ProcessOutcome::State::exited:
      break;
  }
  const int code = outcome.state == ProcessOutcome::State::exited ? outcome.exit_code : -1;
  return GitOutput{code, std::move(outcome.output), std::move(outcome.error_output)};
}

// The submodules that .gitmodules declares, as `git config -z` lists them,
// from each place git may read it: the work tree, the index, HEAD.
Result<std::string> gitmodules_listing(const std::string& repo_path, const GitRunOptions& options) {
  std::vector<std::string> sources = {"--blob=:.gitmodules", "--blob=HEAD:.gitmodules"};
  auto top = run_hardened(repo_path, {"rev-parse", "--show-toplevel"}, options, {});
  if (auto* failure = std::get_if<Failure>(&top)) return *failure;
  if (auto& found = std::get<GitOutput>(top); found.exit_code == 0 && found.output.ends_with('\n')) {
    found.output.pop_back();
    sources.push_back("--file=" + found.output + "/.gitmodules");
  }
  std::string listing;
  for (const auto& source : sources) {
    auto listed = run_hardened(repo_path, {"config", "-z", source, "--get-regexp", R"(^submodule\.)"}, options, {});
    if (auto* failure = std::get_if<Failure>(&listed)) return *failure;
    // A source that does not exist is simply not there to declare anything.
    if (const auto& output = std::get<GitOutput>(listed); output.exit_code == 0) listing += output.output;
  }
  return listing;
}

}  // namespace

Failure not_a_repo(const std::string& repo_path) {
  return Failure{repo_path + " 不在 Git 仓库内（请选择仓库目录，或先执行 git init）", "NOT_A_REPO"};
}

Result<GitOutput> run_git(const std::string& repo_path, const std::vector<std::string>& arguments,
                                            const GitRunOptions& options) {
  const std::size_t subcommand_at = subcommand_index(arguments);
  if (subcommand_at >= arguments.size() || !git_hardening::needs_named_overrides(arguments[subcommand_at]))
    return run_hardened(repo_path, arguments, options, {});
  auto listing = run_hardened(repo_path, {"config", "-z", "--get-regexp", std::string(git_hardening::named_keys_pattern)},
                              options, {});
  if (auto* failure = std::get_if<Failure>(&listing)) return *failure;
  auto& listed = std::get<GitOutput>(listing);
  // 1 means no key matched; anything else (a broken configuration, a folder
  // that cannot be entered) leaves the names unknown, so git must not run.
  if (listed.exit_code != 0 && listed.exit_code != 1) return listed;
  if (git_hardening::describes_submodule_work_trees(arguments[subcommand_at])) {
    auto declared = gitmodules_listing(repo_path, options);
    if (auto* failure = std::get_if<Failure>(&declared)) return *failure;
    listed.output += std::get<std::string>(declared);
  }
  return run_hardened(repo_path, arguments, options, git_hardening::overrides_for(listed.output));
}

std::optional<Failure> ensure_repo(const std::string& repo_path) {
  // git treats `-C ""` as "stay where you are", which would answer for the
  // host's own working folder instead of the one the user chose.
  if (repo_path.empty()) return not_a_repo(repo_path);
  auto run = run_git(repo_path, {"rev-parse", "--git-dir"});
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  if (std::get<GitOutput>(run).exit_code != 0) return not_a_repo(repo_path);
  return std::nullopt;
}

bool has_commits(const std::string& repo_path) {
  auto run = run_git(repo_path, {"rev-parse", "--verify", "-q", "HEAD"});
  const auto* result = std::get_if<GitOutput>(&run);
  return result && result->exit_code == 0;
}

Result<std::string> work_tree_top(const std::string& repo_path) {
  auto run = run_git(repo_path, {"rev-parse", "--show-toplevel"});
  if (auto* failure = std::get_if<Failure>(&run)) return *failure;
  const auto& result = std::get<GitOutput>(run);
  std::string top = result.output;
  while (!top.empty() && (top.back() == '\n' || top.back() == '\r')) top.pop_back();
  if (result.exit_code != 0 || top.empty()) return Failure{"仓库没有工作区：" + repo_path};
  return top;
}

}  // namespace qv
