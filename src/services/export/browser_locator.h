#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/app_dirs.h"

namespace qv {

/// Answers whether a path names a program the search may use.
using ProgramTest = std::function<bool(const std::string& path)>;

/// Where and how one platform looks for a Chromium-based browser to print
/// with. The order is always: the overrides QUIREVALE_BROWSER, MSEDGE,
/// CHROME; then `standard_locations`; then `path_names` in PATH.
struct BrowserSearch {
  EnvLookup env;
  std::vector<std::string> standard_locations;
  std::vector<std::string> path_names;
  char path_separator = ':';
  /// Windows PATH entries may be quoted.
  bool strip_quotes = false;
  /// An override that is a path to a file is used as it is; a bare name
  /// (one component, no directory part) is looked up in PATH.
  std::function<bool(const std::string& value)> is_bare_name;
  std::function<std::string(const std::string& directory, const std::string& name)> join;
  ProgramTest is_program;
  /// Whether an override that is a bare name may also name a file in the
  /// current folder (Windows does this; on Linux it would let whatever
  /// folder the program was started in decide which program runs).
  bool bare_override_in_current_folder = false;
};

/// Linux: Edge, Chrome and Chromium in their usual install locations and by
/// their package names in PATH; programs must be executable regular files.
BrowserSearch linux_browser_search(EnvLookup env);

/// Windows: the eight standard locations under ProgramFiles,
/// ProgramFiles(x86) and LocalAppData (or USERPROFILE\AppData\Local),
/// then msedge.exe, chrome.exe, chromium.exe in PATH.
BrowserSearch windows_browser_search(EnvLookup env, ProgramTest is_regular_file);

/// The Windows candidates in the order they are tried (for tests and for
/// the search above).
std::vector<std::string> windows_browser_locations(const EnvLookup& env);

/// The program to print with, or nothing.
std::optional<std::string> find_browser(const BrowserSearch& search);

/// The process's own environment.
EnvLookup process_environment();

}  // namespace qv
