#pragma once
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

inline constexpr const char* app_identifier = "top.brightfield.quirevale";

struct AppDirs {
  std::string config_dir;
  std::string cache_dir;
  std::string data_dir;
  /// What the window keeps between runs (its size and place); not answered
  /// to the page.
  std::string state_dir;
  std::optional<std::string> home_dir;
};

json to_json(const AppDirs& dirs);

/// Looks an environment variable up; nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

/// Linux: the XDG base folders (absolute values only, as the XDG rules say)
/// or their defaults below the home folder, each joined with the identifier.
/// Answers the directories or the message of the first one that cannot be
/// resolved.
Result<AppDirs> linux_app_dirs(const EnvLookup& env, const std::optional<std::string>& home);

/// Windows: roaming application data for configuration and data, local
/// application data for the cache and the state, the profile folder as home.
struct WindowsKnownFolders {
  std::optional<std::string> roaming_app_data;
  std::optional<std::string> local_app_data;
  std::optional<std::string> user_profile;
};
Result<AppDirs> windows_app_dirs(const WindowsKnownFolders& folders);

/// This machine's directories.
Result<AppDirs> current_app_dirs();

}  // namespace qv
