// Finding the browser that prints PDFs: overrides, standard places, PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "services/export/browser_locator.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::env_of;

// The existence check is membership in the set, so only the listed paths count as files and the
// disk is never looked at.
std::optional<std::string> find_on_windows(std::map<std::string, std::string> env, std::set<std::string> files) {
  return find_browser(windows_browser_search(env_of(std::move(env)),
                                             [files](const std::string& path) { return files.contains(path); }));
}

// Default program-folder paths, which the search uses when the environment leaves those folders
// unset or empty.
const std::string pf_edge = R"(C:\Program Files\Microsoft\Edge\Application\msedge.exe)";
const std::string pf86_edge = R"(C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe)";
const std::string pf86_chrome = R"(C:\Program Files (x86)\Google\Chrome\Application\chrome.exe)";

TEST(WindowsBrowserSearch, StandardLocationsInOrder) {
  // With all three folders set, the list has eight entries. The two msedge.exe entries come first,
  // the x86 one ahead of the plain one, then the local one. The chrome.exe entries follow with the
  // plain folder ahead of x86, then the local one and the two Chromium entries.
  EXPECT_EQ(windows_browser_locations(env_of({{"ProgramFiles", R"(D:\PF)"},
                                              {"ProgramFiles(x86)", R"(D:\PF86)"},
                                              {"LocalAppData", R"(C:\Users\u\AppData\Local)"}})),
            (std::vector<std::string>{
                R"(D:\PF86\Microsoft\Edge\Application\msedge.exe)",
                R"(D:\PF\Microsoft\Edge\Application\msedge.exe)",
                R"(C:\Users\u\AppData\Local\Microsoft\Edge\Application\msedge.exe)",
                R"(D:\PF\Google\Chrome\Application\chrome.exe)",
                R"(D:\PF86\Google\Chrome\Application\chrome.exe)",
                R"(C:\Users\u\AppData\Local\Google\Chrome\Application\chrome.exe)",
                R"(C:\Users\u\AppData\Local\Chromium\Application\chrome.exe)",
                R"(D:\PF\Chromium\Application\chrome.exe)",
            }));
  // Defaults for the program folders; the profile stands in for LocalAppData.
  auto fallback = windows_browser_locations(env_of({{"ProgramFiles", ""}, {"USERPROFILE", R"(C:\Users\v)"}}));
  // An empty ProgramFiles falls back to its default like an unset one, and USERPROFILE plus
  // AppData\Local takes the place of LocalAppData.
  EXPECT_EQ(fallback[0], pf86_edge);
  EXPECT_EQ(fallback[1], pf_edge);
  // Eight entries minus the three under the local folder leaves the five counted below when
  // neither variable is set.
  EXPECT_EQ(fallback[2], R"(C:\Users\v\AppData\Local\Microsoft\Edge\Application\msedge.exe)");
  // Without either, the entries below the local folder are left out.
  EXPECT_EQ(windows_browser_locations(env_of({})).size(), 5u);
}

TEST(WindowsBrowserSearch, OverridesThenLocationsThenPath) {
  // Every standard path exists here, so a case whose answer is not a standard path shows that an
  // override won.
  std::set<std::string> edge_everywhere{pf_edge, pf86_edge, R"(D:\mine\browser.exe)", R"(D:\bin\msedge.exe)"};
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::set<std::string> files;
    std::optional<std::string> found;
  } cases[] = {
      {"full override beats Edge", {{"QUIREVALE_BROWSER", R"( D:\mine\browser.exe )"}}, edge_everywhere,
       R"(D:\mine\browser.exe)"},
      {"bare override found in PATH", {{"MSEDGE", "msedge.exe"}, {"PATH", R"(D:\none;"D:\bin")"}}, edge_everywhere,
       R"(D:\bin\msedge.exe)"},
      {"missing override falls through", {{"MSEDGE", R"(D:\gone\msedge.exe)"}, {"CHROME", R"(D:\mine\browser.exe)"}},
       edge_everywhere, R"(D:\mine\browser.exe)"},
      {"blank overrides ignored", {{"QUIREVALE_BROWSER", "  "}, {"CHROME", ""}}, edge_everywhere, pf86_edge},
      {"x86 Edge first", {}, {pf_edge, pf86_edge}, pf86_edge},
      {"Chrome before Chromium", {{"LocalAppData", R"(C:\L)"}}, {pf86_chrome, R"(C:\L\Chromium\Application\chrome.exe)"},
       pf86_chrome},
      {"PATH last, msedge first", {{"PATH", R"(D:\a;D:\b)"}}, {R"(D:\a\chrome.exe)", R"(D:\b\msedge.exe)"},
       R"(D:\b\msedge.exe)"},
      {"nothing anywhere", {{"PATH", R"(D:\a)"}}, {}, std::nullopt},
  };
  // The override is trimmed of surrounding spaces. A bare name is looked up in PATH with its
  // quotes removed. An override that does not exist falls through to the next variable, and blank
  // ones are skipped. In PATH, msedge.exe is tried in every folder before chrome.exe, so
  // D:\b\msedge.exe beats D:\a\chrome.exe.
  for (const auto& c : cases) EXPECT_EQ(find_on_windows(c.env, c.files), c.found) << c.name;
}

class LinuxBrowserSearch : public ::testing::Test {
 protected:
  // Writes a small shell script and sets its mode, so with executable false the file exists but
  // cannot be run.
  std::string program(const std::string& relative, bool executable = true) {
    std::string path = dir_ / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test::write_bytes(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path;
  }
  // Overrides and PATH come from the given environment, but the standard locations are replaced,
  // so the result never depends on browsers installed on the host.
  BrowserSearch search(std::map<std::string, std::string> env, std::vector<std::string> locations) {
    auto result = linux_browser_search(env_of(std::move(env)));
    result.standard_locations = std::move(locations);
    return result;
  }
  test::TempDir dir_;
};

TEST_F(LinuxBrowserSearch, OverridesLocationsAndPathNames) {
  std::string mine = program("mine/print-browser");
  std::string chrome = program("opt/chrome");
  std::string bin_chromium = program("bin/chromium");
  std::string edge_in_path = program("bin/microsoft-edge");
  std::string plain = program("plain/chromium", false);
  std::string path = dir_ / "plain" + ":" + dir_ / "bin";
  // Surrounding whitespace, a trailing newline included, is trimmed from the override before it is
  // used.
  EXPECT_EQ(find_browser(search({{"QUIREVALE_BROWSER", " " + mine + "\n"}}, {chrome})), mine);
  EXPECT_EQ(find_browser(search({{"CHROME", "chromium"}, {"PATH", path}}, {chrome})), bin_chromium)
      << "a bare override is a name in PATH (skipping a file that cannot run)";
  // A missing override and a missing standard location are both skipped, and the search reaches
  // the existing location.
  EXPECT_EQ(find_browser(search({{"MSEDGE", dir_ / "gone"}, {"PATH", path}}, {dir_ / "none", chrome})), chrome);
  // The non-executable plain/chromium is skipped as a standard location too; in PATH, bin holds
  // both names and the Edge name is tried first.
  EXPECT_EQ(find_browser(search({{"PATH", path}}, {plain})), edge_in_path) << "Edge's name comes before Chromium's";
  // The only file in PATH cannot be run, so nothing is found.
  EXPECT_EQ(find_browser(search({{"PATH", dir_ / "plain"}}, {})), std::nullopt);
  EXPECT_EQ(find_browser(search({}, {})), std::nullopt);
}

TEST_F(LinuxBrowserSearch, BareOverrideNeverRunsAFileFromTheCurrentFolder) {
  program("work/chromium");
  auto previous = std::filesystem::current_path();
  // The working directory is moved for the search and restored before the check, so later tests
  // run from where they started.
  std::filesystem::current_path(dir_ / "work");
  auto found = find_browser(search({{"QUIREVALE_BROWSER", "chromium"}, {"PATH", dir_ / "nothing"}}, {}));
  std::filesystem::current_path(previous);
  // A bare name is looked up only in PATH, never in the current folder, even when a runnable file
  // of that name is there.
  EXPECT_EQ(found, std::nullopt);
}

TEST(LinuxBrowserLocations, EdgeThenChromeThenChromium) {
  auto search = linux_browser_search(env_of({}));
  auto position = [&](const std::string& path) {
    auto it = std::find(search.standard_locations.begin(), search.standard_locations.end(), path);
    // A path not in the list gives the list's size, so the last comparison below proves that
    // chromium is listed at all.
    return it - search.standard_locations.begin();
  };
  EXPECT_LT(position("/usr/bin/microsoft-edge"), position("/usr/bin/google-chrome"));
  EXPECT_LT(position("/usr/bin/google-chrome"), position("/usr/bin/chromium"));
  EXPECT_LT(position("/usr/bin/chromium"), static_cast<long>(search.standard_locations.size()));
}

}  // namespace
}  // namespace qv
