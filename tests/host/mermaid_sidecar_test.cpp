// render_mermaid and detect_diagram_tools through the real bridge, with small
// scripts standing in for mmdc where the real one cannot misbehave on purpose.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::fixture;
using test::is_running;

using namespace std::chrono_literals;

// Counts the lines of a log; a file that does not exist reads as zero lines because the first
// getline already fails.
int count_lines(const std::string& path) {
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// Counts UTF-8 characters by skipping continuation bytes (top bits 10); a three-byte character
// therefore adds one. The input is assumed to be valid UTF-8.
std::size_t character_count(const std::string& utf8) {
  std::size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

/// A bridge with its own home and cache folders and a PATH of the test's choosing.
class SidecarTest : public ::testing::Test {
 protected:
  // The bridge starts on the first call only, so a test that needs its own PATH must call
  // bridge(path) before render or any other call; later path arguments are ignored. The default
  // PATH, /nonexistent, keeps any real mmdc out of reach, and HOME and the XDG folders point
  // inside home_ so the cache stays in the temporary folder.
  test::BridgeClient& bridge(std::string path = "/nonexistent") {
    if (!bridge_) {
      test::BridgeClient::Options options;
      options.environment = {{"HOME", home_.path()},
                             {"XDG_CACHE_HOME", home_ / "cache"},
                             {"XDG_CONFIG_HOME", home_ / "config"},
                             {"XDG_DATA_HOME", home_ / "data"},
                             {"PATH", path},
                             {"QV_MMDC_LOG", home_ / "mmdc"}};
      bridge_ = std::make_unique<test::BridgeClient>(options);
    }
    return *bridge_;
  }
  // The 20-second default covers a normal drawing; the timeout cases pass 60 seconds so the
  // bridge's own 10-second limit is reached first.
  json render(const std::string& code, const std::string& theme, const json& sidecar,
              std::chrono::milliseconds timeout = 20s) {
    return bridge().call("render_mermaid", {{"code", code}, {"theme", theme}, {"sidecar", sidecar}}, timeout);
  }
  // QV_MMDC_LOG is set to home_/mmdc, and log() adds a suffix to read the files left next to it,
  // such as args, input, runs and pids.
  std::string log(const std::string& suffix) { return home_ / ("mmdc." + suffix); }
  // The folder under XDG_CACHE_HOME where the bridge keeps its rendered entries.
  std::string renders_dir() { return home_ / "cache/top.brightfield.quirevale/renders"; }

  // home_ is declared before bridge_, so bridge_ is destroyed first and the bridge ends before its
  // folders are deleted.
  test::TempDir home_;
  std::unique_ptr<test::BridgeClient> bridge_;
};

TEST_F(SidecarTest, SvgBetweenWarningLinesIsDrawnStoredAndAnnounced) {
  // The padded, capitalized theme " Dark " must reach the program as "-t dark", and the code gains
  // one trailing line feed on its input.
  auto reply = render("graph TD\n  A-->B", " Dark ", fixture("mmdc-prints-svg"));
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(reply["value"], json({{"svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><text>图</text></svg>)"},
                                  {"cached", false}}));
  EXPECT_EQ(test::read_bytes(log("args")), "-i - -o - -t dark\n");
  EXPECT_EQ(test::read_bytes(log("input")), "graph TD\n  A-->B\n");
  auto event = bridge().next_event(5s);
  ASSERT_TRUE(event.has_value());
  // A drawing that was really stored is announced, and the payload counts one entry.
  EXPECT_EQ((*event)["event"], "render-cache-changed");
  EXPECT_EQ((*event)["payload"]["entries"], 1);
}

TEST_F(SidecarTest, CacheThatCannotBeWrittenIsLoggedAndTheDrawingStillAnswered) {
  // Putting a file where the renders folder belongs makes every store fail.
  std::filesystem::create_directories(std::filesystem::path(renders_dir()).parent_path());
  test::write_bytes(renders_dir(), "a file where the folder belongs");
  auto reply = render("graph TD\nA-->B", "default", fixture("mmdc-prints-svg"));
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  EXPECT_EQ(reply["value"]["cached"], false);
  // The second render is still uncached because nothing could be stored the first time.
  EXPECT_EQ(render("graph TD\nA-->B", "default", fixture("mmdc-prints-svg"))["value"]["cached"], false);
  EXPECT_FALSE(bridge().next_event(500ms).has_value()) << "a failed store was announced";
  EXPECT_NE(bridge().error_output().find("[quirevale] 写入渲染缓存失败："), std::string::npos)
      << bridge().error_output();
}

TEST_F(SidecarTest, InputEndsWithExactlyOneLineFeed) {
  for (std::string code : {"", "graph LR\n"}) {
    // Removing the cache makes each iteration run the program, so the input log is rewritten each
    // time.
    std::filesystem::remove_all(renders_dir());
    ASSERT_TRUE(render(code, "default", fixture("mmdc-prints-svg"))["ok"]);
    // Empty code is sent as a single "\n", and code that already ends in a line feed gets no
    // second one.
    EXPECT_EQ(test::read_bytes(log("input")), code.empty() ? "\n" : code);
  }
}

TEST_F(SidecarTest, CacheHitStartsNoProcessAndThemeSpellingsShareEntries) {
  std::string sidecar = fixture("mmdc-prints-svg");
  ASSERT_TRUE(render("graph TD\nA-->B", "dark", sidecar)["ok"]);
  // "solarized" is not one of the four themes and is stored as default, so these two renders make
  // two entries and two runs.
  ASSERT_TRUE(render("graph TD\nA-->B", "solarized", sidecar)["ok"]);
  ASSERT_EQ(count_lines(log("runs")), 2);
  struct Case {
    std::string theme;
  } cases[] = {{"dark"}, {"  DARK\t"}, {"Dark"}, {"solarized"}, {"default"}, {""}};
  for (const auto& c : cases) {
    auto reply = render("graph TD\nA-->B", c.theme, sidecar);
    EXPECT_EQ(reply["value"]["cached"], true) << c.theme;
  }
  // Even a sidecar that no longer exists is not needed for a hit.
  EXPECT_EQ(render("graph TD\nA-->B", "dark", home_ / "gone")["value"]["cached"], true);
  EXPECT_EQ(count_lines(log("runs")), 2) << "a cache hit started the program";
}

// Each script's own failure is quoted after a fixed prefix, either for empty output or for a
// non-zero exit code.
TEST_F(SidecarTest, DrawingFailuresQuoteTheProgramsOwnWords) {
  struct Case {
    std::string script;
    std::string message;
  } cases[] = {
      {"mmdc-prints-nothing", "mmdc 没有输出 SVG: 标准输出为空"},
      {"mmdc-exits-1", "mmdc 渲染失败: 进程退出码 1"},
  };
  for (const auto& c : cases) {
    auto reply = render("graph TD\nA-->B", "default", fixture(c.script));
    EXPECT_EQ(reply["ok"], false) << c.script;
    EXPECT_EQ(reply["error"], c.message) << c.script;
  }
  // Long reports are quoted by their tail only: 400 characters of error
  // output, 200 of standard output.
  struct Tail {
    std::string script, prefix, last_line;
    std::size_t characters;
  } tails[] = {
      {"mmdc-complains", "mmdc 渲染失败: ", "Parse error on line 2", 400},
      {"mmdc-prints-text", "mmdc 没有输出 SVG: ", "note 49: 没有图", 200},
  };
  for (const auto& t : tails) {
    std::string message = render("graph TD\nA-->B", "default", fixture(t.script))["error"];
    ASSERT_TRUE(message.starts_with(t.prefix)) << message;
    std::string detail = message.substr(t.prefix.size());
    EXPECT_TRUE(detail.ends_with(t.last_line)) << message;
    // Exactly 400 or 200 characters, not bytes, so multi-byte text in the tail does not shorten
    // it.
    EXPECT_EQ(character_count(detail), t.characters) << message;
  }
  // Nothing was stored for a failed drawing.
  EXPECT_EQ(bridge().call("get_cache_size")["value"], json({{"entries", 0}, {"bytes", 0}}));
}

TEST_F(SidecarTest, ProgramThatNeverEndsIsKilledWithEverythingItStarted) {
  auto started = std::chrono::steady_clock::now();
  auto reply = render("graph TD\nA-->B", "default", fixture("mmdc-never-ends"), 60s);
  // The elapsed time is measured around the call to prove the 10-second limit was waited out and
  // not cut short.
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(reply["error"],
            "MMDC_TIMEOUT|mmdc 渲染超时（超过 10 秒），进程已终止；请检查图表规模或 mermaid-cli 是否正常");
  EXPECT_GE(took, 10s) << "gave up before the limit";
  int script = 0, helper = 0;
  // The script writes its own pid and then its helper's pid to this log, in that order.
  std::ifstream(log("pids")) >> script >> helper;
  ASSERT_GT(script, 0);
  ASSERT_GT(helper, 0);
  EXPECT_FALSE(is_running(script)) << "the sidecar outlived its command";
  // The helper dying too shows that everything the script started was killed, not just the script.
  EXPECT_FALSE(is_running(helper)) << "a process the sidecar started outlived the command";
  // No renders folder at all: the timeout stored nothing and created nothing.
  EXPECT_FALSE(std::filesystem::exists(renders_dir()));
}

// The loop appends until the code reaches 512 KiB, more than a pipe holds, and this script never
// reads; writing the input blocks, and the time limit must still apply while it is blocked.
TEST_F(SidecarTest, ProgramThatNeverReadsALargeDiagramIsStoppedToo) {
  // More than a pipe holds, so writing the input itself never finishes.
  std::string code = "graph TD\n";
  while (code.size() < 512 * 1024) code += "  A" + std::to_string(code.size()) + " --> B\n";
  auto reply = render(code, "default", fixture("mmdc-never-reads"), 60s);
  EXPECT_EQ(reply["error"],
            "MMDC_TIMEOUT|mmdc 渲染超时（超过 10 秒），进程已终止；请检查图表规模或 mermaid-cli 是否正常");
}

TEST_F(SidecarTest, DrawingLargerThanTheLimitIsRefusedAndNotStored) {
  auto reply = render("graph TD\nA-->B", "default", fixture("mmdc-prints-too-much"), 60s);
  // The dump is cut to 300 characters so a failure does not print the whole oversized reply.
  EXPECT_EQ(reply["error"], "mmdc 输出过大（超过 32 MiB），进程已终止；请检查图表规模或 mermaid-cli 是否正常")
      << reply.dump().substr(0, 300);
  // A refused drawing leaves the cache empty.
  EXPECT_EQ(bridge().call("get_cache_size")["value"], json({{"entries", 0}, {"bytes", 0}}));
}

TEST_F(SidecarTest, MissingSidecarIsUnavailableAndDetectAgrees) {
  test::TempDir bin;
  // A copy of the SVG-printing fixture named mmdc, and bridge(bin.path()) below makes this folder
  // the whole PATH.
  std::filesystem::copy_file(fixture("mmdc-prints-svg"), bin / "mmdc");
  bridge(bin.path());
  // A configured folder or missing file is refused even though PATH would find mmdc, and detect
  // reports null for it.
  for (const std::string& bad : {bin.path(), bin / "missing"}) {
    EXPECT_EQ(render("graph TD", "default", bad)["error"], "MMDC_UNAVAILABLE|设置里的 mmdc 路径不可用：" + bad);
    EXPECT_EQ(bridge().call("detect_diagram_tools", {{"sidecar", bad}})["value"], json({{"mmdc", nullptr}}));
  }
  // Without a configured path, PATH is searched.
  EXPECT_EQ(bridge().call("detect_diagram_tools", {{"sidecar", nullptr}})["value"], json({{"mmdc", bin / "mmdc"}}));
  EXPECT_EQ(bridge().call("detect_diagram_tools", {{"sidecar", "  "}})["value"], json({{"mmdc", bin / "mmdc"}}));
  // With no configured path, the render finds mmdc on PATH and runs it.
  EXPECT_EQ(render("graph TD", "default", nullptr)["value"]["cached"], false);
  // A configured path with spaces around it is trimmed and reported as it is, even for a script
  // that fails when run.
  EXPECT_EQ(bridge().call("detect_diagram_tools", {{"sidecar", " " + fixture("mmdc-exits-1") + " "}})["value"],
            json({{"mmdc", fixture("mmdc-exits-1")}}));
  // A file that cannot be run is found but fails to start.
  test::write_bytes(bin / "not-a-program", "#!/bin/sh\n");
  EXPECT_EQ(render("graph LR", "default", bin / "not-a-program")["error"],
            "无法启动 mmdc（" + bin / "not-a-program" + "）: Permission denied");
}

TEST_F(SidecarTest, NoMmdcOnPathNamesTheInstallCommand) {
  // A PATH made of a missing folder and a trailing empty entry still finds nothing.
  bridge("/nonexistent:");
  EXPECT_EQ(render("graph TD", "default", nullptr)["error"],
            "MMDC_UNAVAILABLE|未找到 mmdc（mermaid-cli）：请安装 `npm i -g @mermaid-js/mermaid-cli`，"
            "或在「设置 → 图表渲染」里填写 mmdc 可执行文件路径");
  EXPECT_EQ(bridge().call("detect_diagram_tools", {{"sidecar", nullptr}})["value"], json({{"mmdc", nullptr}}));
}

}  // namespace
}  // namespace qv
