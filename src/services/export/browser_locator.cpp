/*
 * Finds a Chromium-based browser for printing through one generic search that each platform
 * configures. find_browser tries the override variables, then fixed locations, then PATH names,
 * passing every candidate through the configured join and is_program. The Linux and Windows
 * builders fill in those lists and tests, and the environment is read only through the EnvLookup
 * given, so tests can supply their own.
 */
#include "services/export/browser_locator.h"

#include <cstdlib>

#include "platform/search_path.h"
#include "services/mermaid/unicode_trim.h"

namespace qv {

namespace {

// An empty variable counts as unset, so the Windows defaults below take over.
std::optional<std::string> non_empty(const EnvLookup& env, const std::string& name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::vector<std::string> path_directories(const BrowserSearch& search) {
  auto value = search.env("PATH");
  // Without PATH nothing is searched; no default directory list stands in.
  if (!value) return {};
  return split_search_path(*value, search.path_separator, search.strip_quotes);
}

std::optional<std::string> find_in_path_directories(const BrowserSearch& search, const std::string& name) {
  for (const auto& directory : path_directories(search)) {
    std::string candidate = search.join(directory, name);
    // The first directory in PATH order whose candidate passes is_program wins.
    if (search.is_program(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> from_override(const BrowserSearch& search, const std::string& variable) {
  auto value = search.env(variable);
  if (!value) return std::nullopt;
  std::string trimmed(trim_unicode(*value));
  if (trimmed.empty()) return std::nullopt;
  bool bare = search.is_bare_name(trimmed);
  // A path form is used only if it passes is_program; otherwise this variable yields nothing and
  // the next one is tried. On Linux a bare name goes straight to the PATH search.
  if ((!bare || search.bare_override_in_current_folder) && search.is_program(trimmed)) return trimmed;
  if (bare) return find_in_path_directories(search, trimmed);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_browser(const BrowserSearch& search) {
  for (const char* variable : {"QUIREVALE_BROWSER", "MSEDGE", "CHROME"})
    if (auto found = from_override(search, variable)) return found;
  for (const auto& location : search.standard_locations)
    if (search.is_program(location)) return location;
  for (const auto& name : search.path_names)
    if (auto found = find_in_path_directories(search, name)) return found;
  return std::nullopt;
}

BrowserSearch linux_browser_search(EnvLookup env) {
  BrowserSearch search;
  search.env = std::move(env);
  search.standard_locations = {
      "/opt/microsoft/msedge/msedge",         "/usr/bin/microsoft-edge",
      "/usr/bin/microsoft-edge-stable",       "/opt/google/chrome/chrome",
      "/usr/bin/google-chrome",               "/usr/bin/google-chrome-stable",
      "/usr/bin/chromium",                    "/usr/bin/chromium-browser",
      "/snap/bin/chromium",
  };
  search.path_names = {"microsoft-edge", "microsoft-edge-stable", "google-chrome", "google-chrome-stable",
                       "chromium", "chromium-browser"};
  search.path_separator = ':';
  search.is_bare_name = [](const std::string& value) { return value.find('/') == std::string::npos; };
  search.join = join_posix_path;
  search.is_program = is_executable_file;
  return search;
}

std::vector<std::string> windows_browser_locations(const EnvLookup& env) {
  // With ProgramFiles unset or empty, Edge is looked for at C:\Program
  // Files\Microsoft\Edge\Application\msedge.exe.
  std::string pf = non_empty(env, "ProgramFiles").value_or(R"(C:\Program Files)");
  std::string pf86 = non_empty(env, "ProgramFiles(x86)").value_or(R"(C:\Program Files (x86))");
  std::optional<std::string> lad = non_empty(env, "LocalAppData");
  if (!lad)
    if (auto profile = non_empty(env, "USERPROFILE")) lad = join_windows_path(*profile, R"(AppData\Local)");
  const std::string edge = R"(Microsoft\Edge\Application\msedge.exe)";
  const std::string chrome = R"(Google\Chrome\Application\chrome.exe)";
  const std::string chromium = R"(Chromium\Application\chrome.exe)";
  // Order: Edge under x86 Program Files, Program Files, then per-user; Chrome under Program Files,
  // x86, then per-user; Chromium per-user, then Program Files. That makes eight paths, or five
  // when no per-user folder is known.
  std::vector<std::string> locations{join_windows_path(pf86, edge), join_windows_path(pf, edge)};
  if (lad) locations.push_back(join_windows_path(*lad, edge));
  locations.push_back(join_windows_path(pf, chrome));
  locations.push_back(join_windows_path(pf86, chrome));
  if (lad) {
    locations.push_back(join_windows_path(*lad, chrome));
    locations.push_back(join_windows_path(*lad, chromium));
  }
  locations.push_back(join_windows_path(pf, chromium));
  return locations;
}

BrowserSearch windows_browser_search(EnvLookup env, ProgramTest is_regular_file) {
  BrowserSearch search;
  // Computed before env is moved into the search below.
  search.standard_locations = windows_browser_locations(env);
  search.env = std::move(env);
  search.path_names = {"msedge.exe", "chrome.exe", "chromium.exe"};
  search.path_separator = ';';
  search.strip_quotes = true;
  search.is_bare_name = [](const std::string& value) {
    // A drive prefix such as C:chrome.exe, and the entries . and .., count as paths, not bare
    // names.
    bool has_drive = value.size() >= 2 && value[1] == ':';
    return !has_drive && value.find_first_of("\\/") == std::string::npos && value != "." && value != "..";
  };
  search.join = join_windows_path;
  search.is_program = std::move(is_regular_file);
  search.bare_override_in_current_folder = true;
  return search;
}

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    // Read on each call, so later changes to the environment are seen.
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
}

}  // namespace qv
