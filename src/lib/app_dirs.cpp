/*
 * Resolves the per-user configuration, cache, data and state directories, each ending in
 * app_identifier, and renders them as JSON for the page. linux_app_dirs runs four XDG variable and
 * fallback pairs through resolve_linux_base. windows_app_dirs builds the same set from known
 * folders the caller supplies. current_app_dirs gives the Linux rules the process environment and
 * a home folder taken from HOME or from the password database.
 */
#include "lib/app_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text.h"

namespace qv {

json to_json(const AppDirs& dirs) {
  return json{{"configDir", dirs.config_dir},
              {"cacheDir", dirs.cache_dir},
              {"dataDir", dirs.data_dir},
              {"homeDir", dirs.home_dir ? json(*dirs.home_dir) : json(nullptr)}};
}

namespace {

std::string join(const std::string& base, const std::string& name, char separator) {
  // No doubled separator: join("/home/a/", "x", '/') gives "/home/a/x"; an empty base gives "/x".
  if (!base.empty() && base.back() == separator) return base + name;
  return base + separator + name;
}

// One XDG folder: its variable, its path below home, and the prefix of its failure message.
struct LinuxBase {
  const char* variable;
  const char* fallback_below_home;
  const char* failure;
};

std::optional<std::string> resolve_linux_base(const LinuxBase& base, const EnvLookup& env,
                                              const std::optional<std::string>& home) {
  // A relative or empty value is treated as unset: XDG_CACHE_HOME=cache falls back to home plus
  // ".cache".
  if (auto value = env(base.variable); value && !value->empty() && value->front() == '/') return *value;
  if (home && !home->empty()) return join(*home, base.fallback_below_home, '/');
  return std::nullopt;
}

}  // namespace

Result<AppDirs> linux_app_dirs(const EnvLookup& env, const std::optional<std::string>& home) {
  static const LinuxBase config{"XDG_CONFIG_HOME", ".config", "无法定位配置目录: "};
  static const LinuxBase cache{"XDG_CACHE_HOME", ".cache", "无法定位缓存目录: "};
  static const LinuxBase data{"XDG_DATA_HOME", ".local/share", "无法定位数据目录: "};
  static const LinuxBase state{"XDG_STATE_HOME", ".local/state", "无法定位状态目录: "};
  AppDirs dirs;
  // home_dir goes through lossy_utf8, while the fallbacks below are joined to the unconverted
  // home.
  dirs.home_dir = home && !home->empty() ? std::optional(lossy_utf8(*home)) : std::nullopt;
  std::string* targets[] = {&dirs.config_dir, &dirs.cache_dir, &dirs.data_dir, &dirs.state_dir};
  const LinuxBase* bases[] = {&config, &cache, &data, &state};
  // The two arrays must list config, cache, data and state in the same order; the first folder
  // that cannot be resolved ends the loop with its message.
  for (int i = 0; i < 4; ++i) {
    auto base = resolve_linux_base(*bases[i], env, home);
    if (!base) return Failure{std::string(bases[i]->failure) + "找不到用户主目录"};
    *targets[i] = lossy_utf8(join(*base, app_identifier, '/'));
  }
  return dirs;
}

Result<AppDirs> windows_app_dirs(const WindowsKnownFolders& folders) {
  const char* unknown = "无法获取系统文件夹";
  // Only the two application-data folders are required; a missing profile leaves home_dir empty.
  if (!folders.roaming_app_data) return Failure{std::string("无法定位配置目录: ") + unknown};
  if (!folders.local_app_data) return Failure{std::string("无法定位缓存目录: ") + unknown};
  AppDirs dirs;
  dirs.config_dir = join(*folders.roaming_app_data, app_identifier, '\\');
  dirs.cache_dir = join(*folders.local_app_data, app_identifier, '\\');
  dirs.data_dir = dirs.config_dir;
  dirs.state_dir = dirs.cache_dir;
  dirs.home_dir = folders.user_profile;
  return dirs;
}

Result<AppDirs> current_app_dirs() {
  EnvLookup env = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  std::optional<std::string> home = env("HOME");
  // An empty HOME counts as unset; the password entry of the real user id is consulted instead.
  if (!home || home->empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) home = std::string(entry->pw_dir);
  }
  return linux_app_dirs(env, home);
}

}  // namespace qv
