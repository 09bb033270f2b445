// Pipes, devices, sockets and kernel pseudo-files given to the file
// commands through the real quirevale-bridge: reading refuses them without
// waiting, writing refuses them and leaves the node as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "services/files/atomic_write.h"
#include "support/bridge_client.h"
#include "support/special_files.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

/// One kind of node: how to make it at a path (false when this user cannot)
/// and the name messages give it.
struct Node {
  const char* label;
  std::function<bool(const std::string& path)> make;
  std::string kind;
};

std::vector<Node> special_nodes(const TempDir& dir) {
  return {
      {"named pipe", make_fifo, "命名管道"},
      {"device", make_null_device, "字符设备"},
      {"socket", make_socket, "套接字"},
      {"link to a named pipe",
       [&dir](const std::string& path) {
         return make_fifo(dir / "pipe-behind-link") && ::symlink((dir / "pipe-behind-link").c_str(), path.c_str()) == 0;
       },
       "命名管道"},
  };
}

bool has_temporary_files(const std::string& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (is_temporary_file_name(entry.path().filename().string())) return true;
  return false;
}

class SpecialFiles : public ::testing::Test {
 protected:
  TempDir home;
  BridgeClient bridge{isolated(home)};
};

TEST_F(SpecialFiles, ReadFileRefusesEverythingButARegularFile) {
  struct Case {
    std::string path;
    std::string kind;
  };
  std::vector<Case> cases;
  for (const auto& node : special_nodes(home)) {
    std::string path = home / (std::string(node.label) + ".md");
    if (node.make(path)) cases.push_back({path, node.kind});
  }
  // The bridge's own standard input is a pipe holding requests not yet read.
  cases.push_back({"/proc/self/fd/0", "命名管道"});
  cases.push_back({"/dev/null", "字符设备"});
  cases.push_back({"/proc/self/status", "系统伪文件"});
  if (fs::exists("/sys/kernel/uevent_seqnum")) cases.push_back({"/sys/kernel/uevent_seqnum", "系统伪文件"});

  for (const auto& c : cases) {
    // A request right behind it must not be swallowed by the read.
    long read = bridge.send("read_file", {{"path", c.path}});
    long next = bridge.send("file_exists", {{"path", home.path()}});
    auto reply = bridge.wait_reply(read);
    EXPECT_FALSE(reply["ok"]) << c.path << " " << reply.dump();
    EXPECT_EQ(reply["error"], "无法读取文件 " + c.path + ": 不是普通文件（" + c.kind + "）") << c.path;
    EXPECT_EQ(bridge.wait_reply(next)["value"], true) << c.path;
  }
}

TEST_F(SpecialFiles, WritingRefusesANodeThatIsNotARegularFileAndLeavesIt) {
  for (const char* command : {"write_file", "export_html"}) {
    for (const auto& node : special_nodes(home)) {
      std::string path = home / (std::string(command) + " " + node.label);
      if (!node.make(path)) continue;  // a device node needs privileges
      auto before = identity_of(path);
      auto behind = identity_of(fs::weakly_canonical(path).string());
      json args = command == std::string("write_file") ? json{{"path", path}, {"content", "text"}}
                                                        : json{{"outputPath", path}, {"html", "<p>page</p>"}};
      auto reply = bridge.call(command, args);
      EXPECT_FALSE(reply["ok"]) << command << " " << node.label;
      EXPECT_EQ(reply["error"], "保存文件失败 " + path + ": 目标是" + node.kind + "，不是普通文件，未作改动")
          << command << " " << node.label;
      EXPECT_EQ(identity_of(path), before) << command << " " << node.label;
      EXPECT_EQ(identity_of(fs::weakly_canonical(path).string()), behind) << command << " " << node.label;
    }
  }
  EXPECT_FALSE(has_temporary_files(home.path()));
}

TEST_F(SpecialFiles, ALinkToARegularFileIsStillWrittenThrough) {
  write_bytes(home / "real.md", "old");
  ASSERT_EQ(::symlink("real.md", (home / "link.md").c_str()), 0);
  EXPECT_TRUE(bridge.call("write_file", {{"path", home / "link.md"}, {"content", "new"}})["ok"]);
  EXPECT_TRUE(fs::is_symlink(home / "link.md"));
  EXPECT_EQ(read_bytes(home / "real.md"), "new");
  EXPECT_EQ(bridge.call("read_file", {{"path", home / "link.md"}})["value"], "new");
}

}  // namespace
}  // namespace qv::test
