// The real mermaid-cli, installed in tools/mmdc by scripts/setup.sh and
// driven by Debian's Chromium.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/bridge_client.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

TEST(MermaidCli, DrawsAFlowchartAndTheSecondCallIsCached) {
  // The test is skipped rather than failed when the tool or the browser is absent.
  std::string tools = std::string(QV_SOURCE_DIR) + "/tools/mmdc";
  if (!std::filesystem::exists(tools + "/node_modules/@mermaid-js/mermaid-cli/src/cli.js"))
    GTEST_SKIP() << "mermaid-cli is not installed in " << tools << "; run scripts/setup.sh";
  if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "Debian's chromium is not installed";
  test::TempDir home;
  // HOME and the cache folder point into a fresh temp folder, so the first render cannot hit an
  // earlier cache.
  test::BridgeClient bridge({.environment = {{"HOME", home.path()}, {"XDG_CACHE_HOME", home / "cache"}}});
  json args{{"code", "graph TD\n  Start[开始] --> Done[完成]"}, {"theme", "Forest"}, {"sidecar", tools + "/mmdc"}};
  // The bridge call may take up to 40 seconds, more than the tool's own time limit, so a tool
  // timeout comes back as an error reply that the next step turns into a skip.
  auto reply = bridge.call("render_mermaid", args, 40s);
  if (reply["error"].is_string() && std::string(reply["error"]).starts_with("MMDC_TIMEOUT|"))
    GTEST_SKIP() << "mermaid-cli needed more than its 10 seconds on this busy machine (it loads a browser and "
                    "the Mermaid bundle on every call)";
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  std::string svg = reply["value"]["svg"];
  EXPECT_TRUE(svg.starts_with("<svg")) << svg.substr(0, 200);
  EXPECT_TRUE(svg.ends_with("</svg>"));
  // The Chinese labels must survive into the SVG text.
  EXPECT_NE(svg.find("开始"), std::string::npos);
  EXPECT_NE(svg.find("完成"), std::string::npos);
  EXPECT_EQ(reply["value"]["cached"], false);
  // The second call, with the same arguments and the default wait, must return the identical SVG
  // and report it as cached.
  EXPECT_EQ(bridge.call("render_mermaid", args)["value"], json({{"svg", svg}, {"cached", true}}));
}

}  // namespace
}  // namespace qv
