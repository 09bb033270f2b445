// Thousands of requests written at once, direct and task commands mixed, as
// a script driving the bridge would: every request gets exactly one whole
// reply line. Also run against the thread-sanitizer build (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "lib/json.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

ProcessOutcome run_bridge(const TempDir& home, const std::string& input) {
  ProcessRequest request;
  request.program = QV_BRIDGE_PATH;
  request.input = input;
  request.timeout = std::chrono::minutes(3);
  request.environment = {{"HOME", home.path()},
                         {"XDG_CONFIG_HOME", home / "config"},
                         {"XDG_CACHE_HOME", home / "cache"},
                         {"XDG_DATA_HOME", home / "data"}};
  return run_process(request);
}

TEST(BridgePipelining, EveryRequestGetsExactlyOneWholeReply) {
  TempDir home;
  write_bytes(home / "note.md", "# note\n");
  // Direct commands answer on the reading thread while task commands answer
  // from the pool, so their lines race for the output.
  const std::string commands[] = {
      R"("cmd":"get_app_dirs","args":{})",
      R"("cmd":"get_cache_size","args":{})",
      R"("cmd":"read_file","args":{"path":")" + home / "note.md" + R"("})",
      R"("cmd":"git_status","args":{"repoPath":""})",
      R"("cmd":"get_cached_render","args":{"kind":"mermaid","code":"graph TD","theme":"default"})",
      R"("cmd":"take_startup_file","args":{})",
  };
  constexpr int request_count = 3000;
  std::string input;
  for (int id = 1; id <= request_count; ++id)
    input += "{\"id\":" + std::to_string(id) + "," + commands[id % std::size(commands)] + "}\n";

  auto outcome = run_bridge(home, input);
  ASSERT_EQ(outcome.state, ProcessOutcome::State::exited) << outcome.error_output;
  EXPECT_EQ(outcome.exit_code, 0) << outcome.error_output;
  EXPECT_EQ(outcome.error_output.find("ThreadSanitizer"), std::string::npos) << outcome.error_output;

  std::map<long, int> replies;
  std::istringstream lines(outcome.output);
  std::string line;
  while (std::getline(lines, line)) {
    json reply = json::parse(line, nullptr, false);
    ASSERT_TRUE(reply.is_object() && reply["id"].is_number_integer() && reply.contains("ok")) << "bad line: " << line;
    ++replies[reply["id"].get<long>()];
  }
  for (long id = 1; id <= request_count; ++id) EXPECT_EQ(replies[id], 1) << "replies to request " << id;
  EXPECT_EQ(replies.size(), static_cast<std::size_t>(request_count));
}

}  // namespace
}  // namespace qv::test
