// Requests that would exhaust the bridge: too long, too deep, too wide.
// Each is refused with a clear message and the bridge keeps serving. The
// line cap is shown on the line reader with a small cap: a line over the real
// one takes a third of a gigabyte to send.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include "bridge/line_reader.h"
#include "lib/request_limits.h"
#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

std::string nested(std::size_t depth) {
  return R"({"id":1,"cmd":"get_app_dirs","args":{"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

std::string object_of(std::size_t members) {
  std::string text = R"({"id":1,"cmd":"get_app_dirs","args":{)";
  for (std::size_t i = 0; i < members; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
  return text + "}}";
}

TEST(RequestShape, RefusesDepthAndWidthBeyondTheCapsOnly) {
  struct Case {
    std::string text;
    std::optional<std::string> refusal;
  } cases[] = {
      {R"({"id":1,"cmd":"read_file","args":{"path":"a.md"}})", std::nullopt},
      // Brackets, braces and colons inside strings are text, not structure.
      {R"({"cmd":"write_file","args":{"content":"[[[[{{{{:::\"]]]"}})", std::nullopt},
      {nested(max_request_depth - 2), std::nullopt},  // two levels are the envelope
      {nested(max_request_depth - 1), "请求嵌套过深：最多 64 层"},
      {nested(47'700), "请求嵌套过深：最多 64 层"},
      {object_of(max_object_members), std::nullopt},
      {object_of(max_object_members + 1), "请求中的对象成员过多：每个对象最多 1024 个"},
      {"not json at all {{{", std::nullopt},  // left to the parser
  };
  for (const auto& c : cases) EXPECT_EQ(refuse_request_shape(c.text), c.refusal) << c.text.substr(0, 80);
}

struct Pipe {
  int fds[2];
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  void write_and_close(const std::string& data) {
    std::thread writer([fd = fds[1], data] {
      for (std::size_t done = 0; done < data.size();) done += static_cast<std::size_t>(::write(fd, data.data() + done, data.size() - done));
      ::close(fd);
    });
    writer.detach();
    fds[1] = -1;
  }
};

TEST(LineReader, SkipsOverlongLinesAndKeepsTheLinesAfterThem) {
  Pipe pipe;
  std::string long_line(200'000, 'x');
  pipe.write_and_close("one\r\n" + long_line + "\ntwo\n" + std::string(11, 'y') + "\n\nlast");
  LineReader reader(pipe.fds[0], 10);
  std::string line;
  using S = LineReader::Status;
  EXPECT_EQ(reader.next(line), S::line);
  EXPECT_EQ(line, "one");
  EXPECT_EQ(reader.next(line), S::too_long);
  EXPECT_EQ(reader.next(line), S::line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(reader.next(line), S::too_long);  // 11 bytes in one read, still over the cap
  EXPECT_EQ(reader.next(line), S::line);
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader.next(line), S::line);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(reader.next(line), S::end);
}

TEST(RequestLimits, TheBridgeRefusesHostileRequestsAndKeepsServing) {
  TempDir home;
  BridgeClient bridge(isolated(home));
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {nested(47'700), "请求嵌套过深：最多 64 层"},
      {object_of(100'000), "请求中的对象成员过多：每个对象最多 1024 个"},
  };
  for (const auto& c : cases) {
    bridge.send_raw(c.line);
    auto reply = bridge.wait_reply_without_id(std::chrono::seconds(60));
    EXPECT_FALSE(reply["ok"]);
    EXPECT_EQ(reply["error"], c.error);
    EXPECT_TRUE(bridge.call("get_app_dirs")["ok"]);
  }
  EXPECT_EQ(bridge.finish(), 0);
}

}  // namespace
}  // namespace qv::test
