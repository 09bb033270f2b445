// export_pdf and export_html through the real bridge; Debian's Chromium
// prints, small scripts stand in for browsers that misbehave.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "services/export/pdf_export.h"
#include "support/bridge_client.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(QV_SOURCE_DIR) + "/tests/host/fixtures/" + name; }

bool is_running(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  if (!(stat >> pid_field >> name >> state)) return false;
  return state != "Z" && state != "X";
}

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

/// The text poppler reads back from a PDF.
std::string pdf_text(const std::string& pdf) {
  std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return text;
}

const std::string page = R"(<!doctype html><html><head><meta charset="utf-8"><title>导出</title></head>
<body><h1>Quirevale export check</h1><p>砚舟 prints this paragraph.</p></body></html>)";

/// A bridge whose browser is chosen by QUIREVALE_BROWSER and whose
/// temporary folder is the test's own.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() { fs::create_directories(tmp_); }
  test::BridgeClient& bridge(const std::string& browser) {
    test::BridgeClient::Options options;
    options.environment = {{"HOME", home_.path()},
                           {"XDG_CACHE_HOME", home_ / "cache"},
                           {"XDG_CONFIG_HOME", home_ / "config"},
                           {"TMPDIR", tmp_},
                           {"QUIREVALE_BROWSER", browser},
                           {"QV_BROWSER_LOG", home_ / "browser"}};
    bridge_ = std::make_unique<test::BridgeClient>(options);
    return *bridge_;
  }
  json export_pdf(const std::string& output, std::chrono::milliseconds timeout = 60s) {
    return bridge_->call("export_pdf", {{"html", page}, {"outputPath", output}}, timeout);
  }

  test::TempDir home_;
  std::string tmp_ = home_ / "tmp";
  std::unique_ptr<test::BridgeClient> bridge_;
};

TEST_F(ExportTest, ChromiumPrintsAReadablePdfIntoANewFolderFromAnOddTemporaryFolder) {
  tmp_ = home_ / "temp folder 临时 Ünïcode";
  fs::create_directories(tmp_);
  bridge(fixture("chromium-for-tests"));
  std::string output = home_ / "new/deeper/导出 结果.pdf";
  auto reply = export_pdf(output);
  ASSERT_TRUE(reply["ok"]) << reply.dump() << bridge_->error_output();
  EXPECT_EQ(reply["value"]["browser"], fixture("chromium-for-tests"));
  EXPECT_EQ(reply["value"]["bytes"], fs::file_size(output));
  EXPECT_EQ(test::read_bytes(output).substr(0, 5), "%PDF-");
  std::string text = pdf_text(output);
  EXPECT_NE(text.find("Quirevale export check"), std::string::npos) << text;
  EXPECT_NE(text.find("prints this paragraph"), std::string::npos) << text;
  EXPECT_TRUE(entries_of(tmp_).empty()) << "the temporary page was left behind";
}

TEST_F(ExportTest, BrowserGetsTheExactArgumentsAndThePage) {
  tmp_ = home_ / "a b";
  fs::create_directories(tmp_);
  bridge(fixture("browser-records-arguments"));
  std::string output = home_ / "out/x y.pdf";
  auto reply = export_pdf(output);
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  auto args = lines_of(home_ / "browser.args");
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "--headless=new");
  EXPECT_EQ(args[1], "--disable-gpu");
  EXPECT_EQ(args[2], "--no-pdf-header-footer");
  EXPECT_EQ(args[3], "--print-to-pdf=" + output);
  std::string prefix = "file://" + home_.path() + "/a%20b/quirevale-export-";
  EXPECT_TRUE(args[4].starts_with(prefix)) << args[4];
  EXPECT_TRUE(args[4].ends_with(".html")) << args[4];
  EXPECT_EQ(args[4].size(), prefix.size() + 36 + 5) << "a version-4 UUID names the page";
  EXPECT_EQ(test::read_bytes(home_ / "browser.page"), page);
  EXPECT_EQ(reply["value"]["bytes"], fs::file_size(output));
  EXPECT_TRUE(entries_of(tmp_).empty());
}

TEST_F(ExportTest, BrowserThatPrintsNothingFailsAndLeavesNoFile) {
  for (const char* script : {"browser-prints-nothing", "browser-writes-empty"}) {
    bridge(fixture(script));
    std::string output = home_ / "empty.pdf";
    auto reply = export_pdf(output);
    EXPECT_EQ(reply["error"], "导出 PDF 失败：产物为空（浏览器 " + fixture(script) + "）") << script;
    EXPECT_FALSE(fs::exists(output)) << script;
    EXPECT_TRUE(entries_of(tmp_).empty()) << script;
  }
}

TEST_F(ExportTest, UntouchedEarlierPdfIsNeitherReportedNorDeleted) {
  bridge(fixture("browser-prints-nothing"));
  std::string output = home_ / "earlier.pdf";
  test::write_bytes(output, "%PDF- an earlier export");
  auto reply = export_pdf(output);
  EXPECT_EQ(reply["error"], "导出 PDF 失败：产物为空（浏览器 " + fixture("browser-prints-nothing") + "）");
  EXPECT_EQ(test::read_bytes(output), "%PDF- an earlier export");
}

TEST_F(ExportTest, BrowserThatNeverEndsIsKilledAfterThirtySeconds) {
  bridge(fixture("browser-never-ends"));
  auto started = std::chrono::steady_clock::now();
  auto reply = export_pdf(home_ / "slow.pdf", 90s);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(reply["error"], "导出 PDF 超时（30 秒）");
  EXPECT_GE(took, 30s) << "gave up before the limit";
  int browser = 0, helper = 0;
  std::ifstream(home_ / "browser.pids") >> browser >> helper;
  ASSERT_GT(browser, 0);
  EXPECT_FALSE(is_running(browser));
  EXPECT_FALSE(is_running(helper)) << "a process the browser started outlived the export";
  EXPECT_TRUE(entries_of(tmp_).empty()) << "the temporary page was left behind";
}

TEST_F(ExportTest, FailuresBeforePrintingStartNoBrowser) {
  bridge(fixture("browser-records-arguments"));
  test::write_bytes(home_ / "file", "x");
  auto reply = export_pdf(home_ / "file/sub/out.pdf");
  EXPECT_TRUE(std::string(reply["error"]).starts_with("无法创建导出目录 " + home_ / "file/sub" + ": ")) << reply;
  reply = export_pdf(home_ / std::string("out.pdf\0.html", 13));
  EXPECT_EQ(reply["error"], "无法创建导出目录 " + home_.path() + ": 路径中含有 NUL 字符") << reply;
  fs::remove_all(tmp_);  // a temporary folder that is gone
  reply = export_pdf(home_ / "out.pdf");
  EXPECT_TRUE(std::string(reply["error"]).starts_with("写入临时 HTML 失败 " + tmp_ + "/quirevale-export-")) << reply;
  EXPECT_FALSE(fs::exists(home_ / "browser.args")) << "a browser was started";
}

TEST(ExportPdf, NoBrowserFoundWritesNothing) {
  test::TempDir dir;
  auto outcome = export_pdf(page, dir / "missing/out.pdf", std::nullopt);
  EXPECT_EQ(std::get<std::string>(outcome), "未找到 Edge/Chrome，无法导出 PDF");
  EXPECT_TRUE(entries_of(dir.path()).empty());
}

TEST(ExportHtml, WritesThePageThroughTheSafeWriter) {
  test::TempDir home;
  test::BridgeClient bridge({.environment = {{"HOME", home.path()}, {"XDG_CACHE_HOME", home / "cache"}}});
  test::write_bytes(home / "page.html", "old");
  auto reply = bridge.call("export_html", {{"html", page}, {"outputPath", home / "page.html"}});
  EXPECT_EQ(reply["value"], nullptr);
  EXPECT_EQ(test::read_bytes(home / "page.html"), page);
  EXPECT_EQ(bridge.call("export_html", {{"html", page}, {"outputPath", home / "new/dir/p.html"}})["ok"], true);
  EXPECT_EQ(test::read_bytes(home / "new/dir/p.html"), page);
  auto refused = bridge.call("export_html", {{"html", page}, {"outputPath", home / "page.html/inside.html"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_TRUE(std::string(refused["error"]).starts_with("无法创建目录")) << refused;
  EXPECT_EQ(test::read_bytes(home / "page.html"), page);
}

}  // namespace
}  // namespace qv
