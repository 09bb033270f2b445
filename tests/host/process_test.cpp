// The child-process runner with real processes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/process.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::is_running;

using namespace std::chrono_literals;

TEST(Process, WritesInputAndReadsBothOutputs) {
  ProcessRequest request{"sh", {"-c", "cat; echo oops >&2; exit 3"}};
  // 1 MiB is more than a pipe buffer and cat echoes it back, so the runner must read output while
  // it is still writing input, or both sides block.
  request.input = std::string(1 << 20, 'x');  // larger than a pipe buffer
  auto outcome = run_process(request);
  // The exit code 3 and standard error come back separately from standard output.
  EXPECT_EQ(outcome.state, ProcessOutcome::State::exited);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.output.size(), 1u << 20);
  EXPECT_EQ(outcome.error_output, "oops\n");
}

TEST(Process, MissingProgramIsNotStarted) {
  // A program that cannot be executed is reported as not_started, with the errno from the failed
  // start.
  auto outcome = run_process({"no-such-program-qv", {}});
  EXPECT_EQ(outcome.state, ProcessOutcome::State::not_started);
  EXPECT_EQ(outcome.start_errno, ENOENT);
}

TEST(Process, TimeoutKillsTheChildAndWhatItStarted) {
  test::TempDir dir;
  std::string pid_file = dir / "grandchild.pid";
  // The shell puts sleep 30 in the background, writes its pid, and waits; only killing the whole
  // group stops the sleep.
  ProcessRequest request{"sh", {"-c", "sleep 30 & echo $! > " + pid_file + "; wait"}};
  request.timeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  auto outcome = run_process(request);
  EXPECT_EQ(outcome.state, ProcessOutcome::State::timed_out);
  // Under five seconds shows the runner did not wait for the 30-second sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  int grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_GT(grandchild, 0);
  // A short pause gives the killed grandchild time to leave the process table.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(is_running(grandchild)) << "the background sleep outlived its command";
}

TEST(Process, TimeoutAlsoKillsWhatLeftTheProcessGroup) {
  test::TempDir dir;
  std::string pid_file = dir / "escaped.pid";
  // setsid puts the sleeper in a session of its own, as a browser does.
  ProcessRequest request{"sh", {"-c", "setsid sh -c 'echo $$ > " + pid_file + "; exec sleep 30' & wait"}};
  // Long enough for the sleeper to exist before the limit on a loaded machine:
  // one started after the kill is not what this case is about.
  request.timeout = 2s;
  auto outcome = run_process(request);
  EXPECT_EQ(outcome.state, ProcessOutcome::State::timed_out);
  int escaped = 0;
  std::ifstream(pid_file) >> escaped;
  ASSERT_GT(escaped, 0);
  // A killed process may take a moment to leave the process table under load.
  for (int waited = 0; waited < 40 && is_running(escaped); ++waited) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(is_running(escaped)) << "a process in its own session outlived its command";
}

TEST(Process, OutputBeyondTheLimitKillsTheChildAndWhatItStarted) {
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"standard output without end", "exec yes"},
      {"standard error without end", "exec yes >&2"},
      {"both outputs, each under the limit", "head -c 600000 /dev/zero; head -c 600000 /dev/zero >&2; sleep 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string pid_file = dir / "helper.pid";
    ProcessRequest request{"sh", {"-c", "sleep 30 & echo $! > " + pid_file + "; " + c.script}};
    request.output_limit = 1 << 20;
    auto outcome = run_process(request);
    EXPECT_EQ(outcome.state, ProcessOutcome::State::output_too_large);
    // On overflow both captured outputs are emptied, not kept up to the limit.
    EXPECT_EQ(outcome.output.size() + outcome.error_output.size(), 0u) << "what was printed is dropped";
    int helper = 0;
    std::ifstream(pid_file) >> helper;
    ASSERT_GT(helper, 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(is_running(helper)) << "a process the child started outlived its command";
  }
}

TEST(Process, OutputOfExactlyTheLimitIsKept) {
  // 1048576 bytes is exactly 1 << 20, so reaching the limit is allowed and only a byte more is
  // refused.
  ProcessRequest request{"sh", {"-c", "head -c 1048576 /dev/zero"}};
  request.output_limit = 1 << 20;
  auto outcome = run_process(request);
  EXPECT_EQ(outcome.state, ProcessOutcome::State::exited);
  EXPECT_EQ(outcome.output, std::string(1 << 20, '\0'));
}

TEST(Process, WorkingDirectoryAndEnvironment) {
  test::TempDir dir;
  ProcessRequest request{"sh", {"-c", "pwd; echo $QV_PROBE"}};
  request.working_directory = dir.path();
  request.environment = {{"QV_PROBE", "seen"}};
  auto outcome = run_process(request);
  // pwd shows the working directory was applied and the echo shows the added variable reached the
  // child.
  EXPECT_EQ(outcome.output, dir.path() + "\nseen\n");
}

}  // namespace
}  // namespace qv
