// git_status on a repository of 10,000 tracked files with 100 changes.
// Prints the median and the spread of repeated calls, next to a bare
// `git status` of the same repository and the parser alone, so the cost the
// host adds can be told apart from git's own.
//
//   git_status_bench [runs]    (default 20)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/process.h"
#include "services/git/git_service.h"
#include "services/git/git_status.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void must_git(const std::string& repo, std::vector<std::string> arguments) {
  qv::ProcessRequest request;
  request.program = "git";
  request.arguments = {"-C", repo};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  const auto outcome = qv::run_process(request);
  if (outcome.exit_code != 0) {
    std::fprintf(stderr, "git %s failed: %s\n", arguments.front().c_str(), outcome.error_output.c_str());
    std::exit(1);
  }
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// 100 folders of 100 notes; then 40 edited, 20 edited and staged, 10 staged
// renames, 10 deleted, 20 new untracked files: 100 changed paths.
void build_repository(const fs::path& repo) {
  must_git(repo.parent_path(), {"init", "-q", "-b", "main", repo.string()});
  must_git(repo, {"config", "user.name", "Bench"});
  must_git(repo, {"config", "user.email", "bench@example.invalid"});
  // A background auto-gc would still be deleting objects when the folder is removed.
  must_git(repo, {"config", "gc.auto", "0"});
  for (int folder = 0; folder < 100; ++folder)
    for (int note = 0; note < 100; ++note)
      write(repo / ("notes-" + std::to_string(folder)) / ("note-" + std::to_string(note) + ".md"),
            "# Note " + std::to_string(folder * 100 + note) + "\n\nSome text.\n");
  must_git(repo, {"add", "-A"});
  must_git(repo, {"commit", "-q", "-m", "10,000 notes"});
  auto note = [&](int n) { return "notes-" + std::to_string(n % 100) + "/note-" + std::to_string(n / 100) + ".md"; };
  for (int n = 0; n < 40; ++n) write(repo / note(n), "edited\n");
  for (int n = 40; n < 60; ++n) {
    write(repo / note(n), "edited and staged\n");
    must_git(repo, {"add", note(n)});
  }
  for (int n = 60; n < 70; ++n) must_git(repo, {"mv", note(n), note(n) + ".renamed.md"});
  for (int n = 70; n < 80; ++n) fs::remove(repo / note(n));
  for (int n = 0; n < 20; ++n) write(repo / ("new-" + std::to_string(n) + ".md"), "new\n");
}

struct Figures {
  double median_ms;
  double min_ms;
  double max_ms;
};

Figures measure(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front(), times.back()};
}

void print(const char* what, const Figures& f) {
  std::printf("%-42s median %7.2f ms   min %7.2f   max %7.2f\n", what, f.median_ms, f.min_ms, f.max_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  const fs::path root = fs::temp_directory_path() / ("quirevale-git-bench-" + std::to_string(getpid()));
  const fs::path repo = root / "repo";
  fs::create_directories(root);
  setenv("HOME", root.c_str(), 1);

  const auto built = Clock::now();
  build_repository(repo);
  std::printf("repository: 10,000 tracked files, 100 changes (built in %.1f s)\n",
              std::chrono::duration<double>(Clock::now() - built).count());

  qv::GitStatus last;
  const auto first = measure(1, [&] { last = std::get<qv::GitStatus>(qv::git_status(repo.string())); });
  print("git_status, first call", first);
  std::printf("  -> branch %s, %zu change entries\n", last.branch.c_str(), last.changes.size());
  print("git_status (rev-parse + status + parse)",
        measure(runs, [&] { last = std::get<qv::GitStatus>(qv::git_status(repo.string())); }));

  qv::ProcessRequest bare;
  bare.program = "git";
  bare.arguments = {"-C", repo.string(), "-c", "core.quotepath=false", "status", "--porcelain=v1", "--branch"};
  bare.environment = {{"GIT_OPTIONAL_LOCKS", "0"}};
  std::string output;
  print("bare git status --porcelain (one process)", measure(runs, [&] { output = qv::run_process(bare).output; }));
  bare.arguments = {"-C", repo.string(), "rev-parse", "--git-dir"};
  print("bare git rev-parse --git-dir", measure(runs, [&] { qv::run_process(bare); }));
  print("parse_porcelain_status alone (x1000)", measure(runs, [&] {
          for (int i = 0; i < 1000; ++i) last = qv::parse_porcelain_status(output);
        }));

  // git_status runs without optional locks, so it never rewrites the index;
  // entries written in the same second as the index stay "racily clean" and
  // are read again by every call until some other git command refreshes it.
  bare.arguments = {"-C", repo.string(), "status", "--porcelain=v1"};
  bare.environment.clear();
  qv::run_process(bare);
  print("git_status after an index refresh",
        measure(runs, [&] { last = std::get<qv::GitStatus>(qv::git_status(repo.string())); }));

  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
