#pragma once
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "lib/app_dirs.h"
#include "support/bridge_client.h"
#include "support/temp_dir.h"

namespace qv::test {

/// A script or file under tests/host/fixtures.
inline std::string fixture(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/tests/host/fixtures/" + name;
}

/// Whether the process still runs. A killed process may linger as a zombie
/// until whoever adopted it reaps it; that counts as ended.
inline bool is_running(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  if (!(stat >> pid_field >> name >> state)) return false;
  return state != "Z" && state != "X";
}

/// An environment made of exactly these variables.
inline EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional(it->second);
  };
}

/// A bridge whose home, configuration, cache, data and working folder all
/// lie in `home`, so that nothing of the user's is read or written.
inline BridgeClient::Options isolated(const TempDir& home) {
  BridgeClient::Options options;
  options.environment = {{"HOME", home.path()},
                         {"XDG_CONFIG_HOME", home / "config"},
                         {"XDG_CACHE_HOME", home / "cache"},
                         {"XDG_DATA_HOME", home / "data"}};
  options.working_directory = home.path();
  return options;
}

}  // namespace qv::test
