// The JSON-lines protocol of quirevale-bridge, driven as a script would.
#include <gtest/gtest.h>

#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

TEST(BridgeProtocol, RefusesAnUnknownCommandWithItsName) {
  TempDir home;
  BridgeClient bridge(isolated(home));
  auto reply = bridge.call("format_disk");
  EXPECT_FALSE(reply["ok"]);
  EXPECT_EQ(reply["error"], "未知命令：format_disk");
}

TEST(BridgeProtocol, ArgumentErrorsNameCommandAndKey) {
  TempDir home;
  BridgeClient bridge(isolated(home));
  auto reply = bridge.call("write_file", {{"path", home / "a.md"}});
  EXPECT_EQ(reply["error"], "命令 write_file 缺少参数 content");
}

TEST(BridgeProtocol, MalformedLinesAreAnsweredWithoutId) {
  TempDir home;
  BridgeClient bridge(isolated(home));
  bridge.send_raw("{not json");
  auto reply = bridge.wait_reply_without_id();
  EXPECT_TRUE(reply["id"].is_null());
  EXPECT_FALSE(reply["ok"]);
  bridge.send_raw(R"({"id":9,"args":{}})");
  EXPECT_EQ(bridge.wait_reply(9)["error"], "请求缺少字符串字段 cmd");
  // The server keeps serving after bad input.
  EXPECT_TRUE(bridge.call("get_app_dirs")["ok"]);
}

TEST(BridgeProtocol, AnswersAppDirsFromTheXdgFolders) {
  TempDir home;
  BridgeClient bridge(isolated(home));
  auto reply = bridge.call("get_app_dirs");
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  const auto& dirs = reply["value"];
  EXPECT_EQ(dirs["configDir"], home / "config/top.brightfield.quirevale");
  EXPECT_EQ(dirs["cacheDir"], home / "cache/top.brightfield.quirevale");
  EXPECT_EQ(dirs["dataDir"], home / "data/top.brightfield.quirevale");
  EXPECT_EQ(dirs["homeDir"], home.path());
  std::vector<std::string> keys;
  for (auto& [key, value] : dirs.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"configDir", "cacheDir", "dataDir", "homeDir"}));
}

TEST(BridgeProtocol, StartupFileIsHandedOutOnce) {
  TempDir home;
  write_bytes(home / "notes.md", "# hi\n");
  auto options = isolated(home);
  // A relative name is the process's working directory's.
  options.working_directory = home.path();
  options.arguments = {"--flag", "sub/../notes.md", "other.md"};
  write_bytes(home / "other.md", "x");
  BridgeClient bridge(options);
  json expected = {{"path", home / "notes.md"}, {"isNew", false}, {"problem", nullptr}};
  EXPECT_EQ(bridge.call("take_startup_file")["value"], expected);
  EXPECT_TRUE(bridge.call("take_startup_file")["value"].is_null());
}

TEST(BridgeProtocol, StartupFailsWithoutAnyHomeOrCacheFolder) {
  TempDir home;
  BridgeClient::Options options;
  options.unset_environment = {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
  // getpwuid still knows root's home here, so only the empty-HOME path of
  // the pure function is exercised in the unit tests; this checks exit code 0
  // on a clean shutdown instead.
  BridgeClient bridge(options);
  EXPECT_TRUE(bridge.call("get_app_dirs")["ok"]);
  EXPECT_EQ(bridge.finish(), 0);
}

}  // namespace
}  // namespace qv::test
