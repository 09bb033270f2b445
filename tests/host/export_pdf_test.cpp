// export_pdf and export_html through the real bridge; Debian's Chromium
// prints, small scripts stand in for browsers that misbehave.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/process.h"
#include "services/export/export_policy.h"
#include "services/export/file_url.h"
#include "services/export/pdf_export.h"
#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::fixture;
using test::is_running;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads a file line by line; the tests use it for the arguments the recording browser script
// writes, one per line.
std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Names of a folder's entries, used to check that an export left nothing behind in the temporary
// folder.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

/// The text poppler reads back from a PDF.
std::string pdf_text(const std::string& pdf) {
  // The path is wrapped in single quotes for the shell, and "-" sends the text to standard output;
  // if the pipe cannot be opened the text stays empty and the searches for expected text fail.
  std::string command = "pdftotext -enc UTF-8 '" + pdf + "' -";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return text;
}

/// An HTTP server on 127.0.0.1 that stands for every remote address: it
/// records each connection with the bytes the client sent (nothing at all
/// for a bare pre-connection) and answers a stylesheet that would print
/// "REMOTESTYLE".
class LoopbackListener {
 public:
  LoopbackListener() {
    // The address is value-initialised, so its port is 0 and the kernel picks a free port;
    // getsockname then reads back which one.
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A backlog of 16. Any failing step throws, so a test never runs against a listener that is
    // not there.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("the test listener could not start");
    port_ = ntohs(address.sin_port);
    // The thread starts last, once socket_ and port_ are set, because serve reads the socket.
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackListener() {
    // serve polls with a 100 ms timeout and checks stop_ each round, so join returns within about
    // that time.
    stop_ = true;
    thread_.join();
    ::close(socket_);
  }
  /// http://127.0.0.1:{port}
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  /// The same listener by a host name.
  std::string named_address() const { return "http://localhost:" + std::to_string(port_); }
  // Returns a copy taken under the lock, because serve appends from its own thread.
  std::vector<std::string> connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{socket_, POLLIN, 0};
      // Wakes every 100 ms even without a client, so a stop request is noticed.
      if (::poll(&waiting, 1, 100) <= 0) continue;
      int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      std::array<char, 4096> buffer;
      pollfd reading{client, POLLIN, 0};
      // Reads until the end of the headers, or until 2 seconds pass without data; a pre-connection
      // that sends nothing ends here with an empty request.
      while (request.find("\r\n\r\n") == std::string::npos && ::poll(&reading, 1, 2000) > 0) {
        ssize_t n = ::read(client, buffer.data(), buffer.size());
        if (n <= 0) break;
        request.append(buffer.data(), static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        // Keeps only the request line, up to the first CRLF; for an empty request find gives npos
        // and the recorded line is "".
        connections_.push_back(request.substr(0, request.find("\r\n")));
      }
      // The word is split into two CSS strings that the browser joins, so REMOTESTYLE appears in
      // printed text only if the stylesheet was applied, never from the page source itself.
      std::string body = R"(body::after { content: "REMOTE" "STYLE"; })";
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      (void)!::write(client, reply.data(), reply.size());
      ::close(client);
    }
  }
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::mutex mutex_;
  std::vector<std::string> connections_;
  std::thread thread_;
};

/// A page that tries everything an export must not do: run script, load
/// from the network (the listener stands for it) and show a local file.
std::string hostile_page(LoopbackListener& remote, const std::string& secret) {
  // The private file is reached through its file URL, by both an iframe and an object element.
  std::string secret_url = file_url(secret);
  return R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>hostile</title>
<link rel="stylesheet" href=")html" + remote.address() + R"html(/remote.css">
<link rel="preconnect" href=")html" + remote.named_address() + R"html(/">
<style>@import url(")html" + remote.named_address() + R"html(/imported.css");</style>
</head><body><h1>Inert export check</h1>
<script>document.body.insertAdjacentText("beforeend", "SCRIPT" + "MARKER");</script>
<img src=")html" + remote.address() + R"html(/remote.png" alt="">
<img src="data:," alt="" onerror="document.body.insertAdjacentText('beforeend', 'HANDLER' + 'MARKER')">
<iframe src=")html" + secret_url + R"html("></iframe>
<object data=")html" + secret_url + R"html(" type="text/plain"></object>
</body></html>
)html";
}

// Brackets each line so that empty connection lines stay visible in a failure message.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "[" + line + "] ";
  return text;
}

// The checks below search only for this page's ASCII phrases; the title and part of the paragraph
// are non-ASCII.
const std::string page = R"(<!doctype html><html><head><meta charset="utf-8"><title>导出</title></head>
<body><h1>Quirevale export check</h1><p>砚舟 prints this paragraph.</p></body></html>)";

/// A bridge whose browser is chosen by QUIREVALE_BROWSER and whose
/// temporary folder is the test's own.
class ExportTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, handed to the bridge as TMPDIR, so anything left
  // behind can be counted.
  ExportTest() { fs::create_directories(tmp_); }
  test::BridgeClient& bridge(const std::string& browser) {
    test::BridgeClient::Options options;
    // The tests read the fixture scripts' records from files named after QV_BROWSER_LOG plus
    // .args, .page and .pids.
    options.environment = {{"HOME", home_.path()},
                           {"XDG_CACHE_HOME", home_ / "cache"},
                           {"XDG_CONFIG_HOME", home_ / "config"},
                           {"TMPDIR", tmp_},
                           {"QUIREVALE_BROWSER", browser},
                           {"QV_BROWSER_LOG", home_ / "browser"}};
    // Assigning to bridge_ ends the previous client, so a test can start bridges one after
    // another, as the empty-output test does for each script.
    bridge_ = std::make_unique<test::BridgeClient>(options);
    return *bridge_;
  }
  json export_pdf(const std::string& output, std::chrono::milliseconds timeout = 60s) {
    return export_pdf(page, output, timeout);
  }
  json export_pdf(const std::string& html, const std::string& output, std::chrono::milliseconds timeout) {
    return bridge_->call("export_pdf", {{"html", html}, {"outputPath", output}}, timeout);
  }
  /// A private key the page must never show.
  std::string secret() {
    fs::create_directories(home_ / ".ssh");
    // The key text is a marker that the printed text must never contain.
    test::write_bytes(home_ / ".ssh/id_ed25519", "QV-PRIVATE-KEY-5f2c91\n");
    return home_ / ".ssh/id_ed25519";
  }

  test::TempDir home_;
  // Built from home_, which is declared first and so is constructed before this member.
  std::string tmp_ = home_ / "tmp";
  std::unique_ptr<test::BridgeClient> bridge_;
};

TEST_F(ExportTest, ChromiumPrintsAReadablePdfIntoANewFolderFromAnOddTemporaryFolder) {
  // Reassigned before bridge() runs, so TMPDIR receives a path with spaces and non-ASCII letters.
  tmp_ = home_ / "temp folder 临时 Ünïcode";
  fs::create_directories(tmp_);
  bridge(fixture("chromium-for-tests"));
  std::string output = home_ / "new/deeper/导出 结果.pdf";
  auto reply = export_pdf(output);
  ASSERT_TRUE(reply["ok"]) << reply.dump() << bridge_->error_output();
  EXPECT_EQ(reply["value"]["browser"], fixture("chromium-for-tests"));
  // The reported byte count must match the size of the file on disk.
  EXPECT_EQ(reply["value"]["bytes"], fs::file_size(output));
  EXPECT_EQ(test::read_bytes(output).substr(0, 5), "%PDF-");
  std::string text = pdf_text(output);
  EXPECT_NE(text.find("Quirevale export check"), std::string::npos) << text;
  EXPECT_NE(text.find("prints this paragraph"), std::string::npos) << text;
  // The exporter must remove its temporary page once printing is done.
  EXPECT_TRUE(entries_of(tmp_).empty()) << "the temporary page was left behind";
}

TEST_F(ExportTest, AHostilePagePrintsInertWithoutScriptNetworkOrLocalFiles) {
  LoopbackListener remote;
  bridge(fixture("chromium-for-tests"));
  std::string output = home_ / "hostile.pdf";
  // A 120-second limit for the call instead of the default 60.
  auto reply = export_pdf(hostile_page(remote, secret()), output, 120s);
  ASSERT_TRUE(reply["ok"]) << reply.dump() << bridge_->error_output();
  std::string text = pdf_text(output);
  EXPECT_NE(text.find("Inert export check"), std::string::npos) << text;
  // Each absent marker shows that one kind of access was blocked: local files, scripts, event
  // handlers and remote stylesheets.
  EXPECT_EQ(text.find("QV-PRIVATE-KEY"), std::string::npos) << "a local file was printed: " << text;
  EXPECT_EQ(text.find("SCRIPTMARKER"), std::string::npos) << "a script ran: " << text;
  EXPECT_EQ(text.find("HANDLERMARKER"), std::string::npos) << "an event handler ran: " << text;
  EXPECT_EQ(text.find("REMOTESTYLE"), std::string::npos) << "a remote stylesheet applied: " << text;
  EXPECT_TRUE(remote.connections().empty()) << "the browser reached the network: " << joined(remote.connections());
  EXPECT_TRUE(entries_of(tmp_).empty()) << "the temporary page or profile was left behind";
}

TEST_F(ExportTest, ARefreshNeitherLeadsThePrintToALocalFileNorStopsIt) {
  bridge(fixture("chromium-for-tests"));
  std::string output = home_ / "refresh.pdf";
  // A zero-second refresh toward the private file's URL; the print must still show the page's own
  // heading and not the key.
  std::string html = R"(<!doctype html><html><head><meta charset="utf-8">
<meta http-equiv="refresh" content="0; url=)" + file_url(secret()) + R"(">
</head><body><h1>Inert export check</h1></body></html>)";
  auto reply = export_pdf(html, output, 120s);
  ASSERT_TRUE(reply["ok"]) << reply.dump() << bridge_->error_output();
  std::string text = pdf_text(output);
  EXPECT_NE(text.find("Inert export check"), std::string::npos) << text;
  EXPECT_EQ(text.find("QV-PRIVATE-KEY"), std::string::npos) << text;
}

TEST_F(ExportTest, BrowserGetsTheExactArgumentsAndThePage) {
  tmp_ = home_ / "a b";
  fs::create_directories(tmp_);
  bridge(fixture("browser-records-arguments"));
  std::string output = home_ / "out/x y.pdf";
  auto reply = export_pdf(output);
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  auto args = lines_of(home_ / "browser.args");
  // Nine arguments in a fixed order: headless mode, no GPU, no header or footer, a private
  // profile, a proxy on a loopback port, and no implicit bypass for loopback. Then every host name
  // resolved to not-found, the output path, and the page URL last.
  ASSERT_EQ(args.size(), 9u);
  EXPECT_EQ(args[0], "--headless=new");
  EXPECT_EQ(args[1], "--disable-gpu");
  EXPECT_EQ(args[2], "--no-pdf-header-footer");
  std::string profile_prefix = "--user-data-dir=" + tmp_ + "/quirevale-export-";
  EXPECT_TRUE(args[3].starts_with(profile_prefix)) << args[3];
  EXPECT_TRUE(args[4].starts_with("--proxy-server=127.0.0.1:")) << args[4];
  // The proxy port is the text after the last colon and must be a positive number.
  EXPECT_GT(std::stoi(args[4].substr(args[4].rfind(':') + 1)), 0) << args[4];
  EXPECT_EQ(args[5], "--proxy-bypass-list=<-loopback>");
  EXPECT_EQ(args[6], "--host-resolver-rules=MAP * ~NOTFOUND");
  EXPECT_EQ(args[7], "--print-to-pdf=" + output);
  // The space in the temporary folder's name appears as %20 in the page URL.
  std::string prefix = "file://" + home_.path() + "/a%20b/quirevale-export-";
  EXPECT_TRUE(args[8].starts_with(prefix)) << args[8];
  EXPECT_TRUE(args[8].ends_with(".html")) << args[8];
  // The URL ends with a 36-character UUID plus 5 characters for ".html".
  EXPECT_EQ(args[8].size(), prefix.size() + 36 + 5) << "a version-4 UUID names the page";
  std::string uuid = args[8].substr(prefix.size(), 36);
  // The profile folder takes the same UUID as the page, with ".profile" in place of ".html".
  EXPECT_EQ(args[3], profile_prefix + uuid + ".profile") << "the profile is the page's namesake";
  // The browser receives printable_page(page) on disk, not the raw HTML.
  EXPECT_EQ(test::read_bytes(home_ / "browser.page"), printable_page(page));
  EXPECT_EQ(reply["value"]["bytes"], fs::file_size(output));
  EXPECT_TRUE(entries_of(tmp_).empty());
}

TEST_F(ExportTest, BrowserThatPrintsNothingFailsAndLeavesNoFile) {
  // One script never writes the output and the other writes it empty; both must give the same
  // error and leave no file behind.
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
  // A file already at the output path must not count as the browser's output, and the failed
  // export must leave it unchanged.
  test::write_bytes(output, "%PDF- an earlier export");
  auto reply = export_pdf(output);
  EXPECT_EQ(reply["error"], "导出 PDF 失败：产物为空（浏览器 " + fixture("browser-prints-nothing") + "）");
  EXPECT_EQ(test::read_bytes(output), "%PDF- an earlier export");
}

TEST_F(ExportTest, BrowserThatNeverEndsIsKilledAfterThirtySeconds) {
  bridge(fixture("browser-never-ends"));
  auto started = std::chrono::steady_clock::now();
  // The call is allowed 90 seconds, so the bridge's own 30-second limit is what ends the export.
  auto reply = export_pdf(home_ / "slow.pdf", 90s);
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(reply["error"], "导出 PDF 超时（30 秒）");
  EXPECT_GE(took, 30s) << "gave up before the limit";
  int browser = 0, helper = 0;
  // The script records its own pid and a child's; both must be gone, so the kill reaches processes
  // the browser started.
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
  // A regular file where a folder is needed makes creating the output folder fail.
  EXPECT_TRUE(std::string(reply["error"]).starts_with("无法创建导出目录 " + home_ / "file/sub" + ": ")) << reply;
  // The length 13 keeps the NUL and ".html" inside the string; built from the literal alone, it
  // would stop at "out.pdf".
  reply = export_pdf(home_ / std::string("out.pdf\0.html", 13));
  EXPECT_EQ(reply["error"], "无法创建导出目录 " + home_.path() + ": 路径中含有 NUL 字符") << reply;
  // With TMPDIR gone, writing the temporary page fails before any browser starts.
  fs::remove_all(tmp_);  // a temporary folder that is gone
  reply = export_pdf(home_ / "out.pdf");
  EXPECT_TRUE(std::string(reply["error"]).starts_with("写入临时 HTML 失败 " + tmp_ + "/quirevale-export-")) << reply;
  // The recording script would have written browser.args if any of the three exports had started
  // it.
  EXPECT_FALSE(fs::exists(home_ / "browser.args")) << "a browser was started";
}

TEST(ExportPdf, NoBrowserFoundWritesNothing) {
  test::TempDir dir;
  // The third argument is the browser to use; with none, the call fails and does not even create
  // the missing output folder.
  auto outcome = export_pdf(page, dir / "missing/out.pdf", std::nullopt);
  EXPECT_EQ(std::get<Failure>(outcome).message, "未找到 Edge/Chrome，无法导出 PDF");
  EXPECT_TRUE(entries_of(dir.path()).empty());
}

TEST(ExportHtml, WritesThePageThroughTheSafeWriter) {
  test::TempDir home;
  // Designated initialisers set only the environment among the client's options.
  test::BridgeClient bridge({.environment = {{"HOME", home.path()}, {"XDG_CACHE_HOME", home / "cache"}}});
  test::write_bytes(home / "page.html", "old");
  auto reply = bridge.call("export_html", {{"html", page}, {"outputPath", home / "page.html"}});
  EXPECT_EQ(reply["value"], nullptr);
  // The old content is replaced by the page after with_export_policy has been applied.
  EXPECT_EQ(test::read_bytes(home / "page.html"), with_export_policy(page));
  EXPECT_EQ(bridge.call("export_html", {{"html", page}, {"outputPath", home / "new/dir/p.html"}})["ok"], true);
  EXPECT_EQ(test::read_bytes(home / "new/dir/p.html"), with_export_policy(page));
  // A folder cannot be made inside an existing regular file, so the call fails and the earlier
  // page stays as written.
  auto refused = bridge.call("export_html", {{"html", page}, {"outputPath", home / "page.html/inside.html"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_TRUE(std::string(refused["error"]).starts_with("无法创建目录")) << refused;
  EXPECT_EQ(test::read_bytes(home / "page.html"), with_export_policy(page));
}

TEST(ExportHtml, TheExportedPageRunsNothingAndLoadsNothingInAnOrdinaryBrowser) {
  test::TempDir home;
  LoopbackListener remote;
  fs::create_directories(home / ".ssh");
  test::write_bytes(home / ".ssh/id_ed25519", "QV-PRIVATE-KEY-5f2c91\n");
  test::BridgeClient bridge({.environment = {{"HOME", home.path()}, {"XDG_CACHE_HOME", home / "cache"}}});
  std::string exported = home / "hostile.html";
  auto reply = bridge.call("export_html", {{"html", hostile_page(remote, home / ".ssh/id_ed25519")},
                                           {"outputPath", exported}});
  ASSERT_EQ(reply["ok"], true) << reply;
  std::string written = test::read_bytes(exported);
  // The written file must open with a content security policy that allows no scripts or
  // connections. It allows images only from data: and file:, fonts only from data:, inline styles
  // only, and no frames or objects.
  EXPECT_TRUE(written.starts_with(
      R"(<!doctype html><meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data: file:; )"
      R"(font-src data:; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-src 'none'; )"
      R"(object-src 'none'">)"))
      << written.substr(0, 300);

  // Chromium as a user's browser would be: scripts on, network on, an
  // ordinary profile. Only the page's own policy stands in the way.
  ProcessRequest open;
  open.program = fixture("chromium-for-tests");
  // None of the export's proxy or resolver flags are passed, so only the policy written into the
  // page keeps it inert.
  open.arguments = {"--headless=new", "--disable-gpu", "--user-data-dir=" + home / "profile",
                    "--print-to-pdf=" + home / "hostile.pdf", file_url(exported)};
  open.environment = {{"HOME", home.path()}};
  open.timeout = 90s;
  auto outcome = run_process(open);
  ASSERT_EQ(outcome.state, ProcessOutcome::State::exited) << outcome.error_output;
  // The print must show the heading but not the key, either marker, or the remote style.
  std::string text = pdf_text(home / "hostile.pdf");
  EXPECT_NE(text.find("Inert export check"), std::string::npos) << text;
  EXPECT_EQ(text.find("QV-PRIVATE-KEY"), std::string::npos) << text;
  // Searching for MARKER covers both the script's marker and the handler's marker at once.
  EXPECT_EQ(text.find("MARKER"), std::string::npos) << text;
  EXPECT_EQ(text.find("REMOTESTYLE"), std::string::npos) << text;
  // A pre-connection opens a bare connection before any policy is asked;
  // no request may follow it.
  for (const auto& connection : remote.connections()) EXPECT_EQ(connection, "") << "a request reached the network";
}

}  // namespace
}  // namespace qv
