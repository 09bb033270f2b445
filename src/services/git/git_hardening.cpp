#include "services/git/git_hardening.h"

#include <set>

namespace qv::git_hardening {

namespace {

// Transports git knows without a helper, and the helpers it ships; a lazy
// fetch in a partial clone would otherwise start ssh, an upload-pack the
// repository names, or an "ext::" command.
constexpr const char* known_transports[] = {"file", "git", "ssh", "http", "https", "ftp", "ftps", "ext", "fd"};

std::vector<std::string> build_global_arguments() {
  std::vector<std::string> arguments = {"--no-pager"};
  auto set = [&](std::string setting) {
    arguments.push_back("-c");
    arguments.push_back(std::move(setting));
  };
  set("core.fsmonitor=false");
  // No hook runs, from .git/hooks or from a folder the configuration names;
  // "/dev/null/<hook>" can never be a file.
  set("core.hooksPath=/dev/null");
  set("commit.gpgSign=false");
  set("credential.helper=");
  set("core.askPass=");
  // `git commit` would otherwise start a detached `git maintenance` that
  // outlives the command.
  set("maintenance.auto=false");
  set("gc.auto=0");
  set("status.submoduleSummary=false");
  set("diff.ignoreSubmodules=dirty");
  set("protocol.allow=never");
  for (const char* transport : known_transports) set(std::string("protocol.") + transport + ".allow=never");
  return arguments;
}

}  // namespace

const std::vector<std::string>& global_arguments() {
  static const std::vector<std::string> arguments = build_global_arguments();
  return arguments;
}

std::vector<std::pair<std::string, std::string>> overrides_for(std::string_view config_listing) {
  std::set<std::pair<std::string, std::string>> names;  // (section, subsection)
  while (!config_listing.empty()) {
    const auto end = config_listing.find('\0');
    std::string_view entry = config_listing.substr(0, end);
    config_listing.remove_prefix(end == std::string_view::npos ? config_listing.size() : end + 1);
    // Each entry is "key\nvalue", or just "key" for a setting without "=".
    const std::string_view key = entry.substr(0, entry.find('\n'));
    // git prints the section and the variable in lower case and the
    // subsection as written; the subsection lies between the first and the
    // last dot and may itself hold dots.
    const auto first_dot = key.find('.');
    const auto last_dot = key.rfind('.');
    if (first_dot == std::string_view::npos || last_dot == first_dot) continue;
    names.emplace(std::string(key.substr(0, first_dot)),
                  std::string(key.substr(first_dot + 1, last_dot - first_dot - 1)));
  }
  std::vector<std::pair<std::string, std::string>> overrides;
  for (const auto& [section, name] : names) {
    const std::string prefix = section + "." + name + ".";
    if (section == "filter") {
      // An empty command is no filter at all; "required" would turn that
      // into a failure of every command that reads the file.
      overrides.emplace_back(prefix + "clean", "");
      overrides.emplace_back(prefix + "smudge", "");
      overrides.emplace_back(prefix + "process", "");
      overrides.emplace_back(prefix + "required", "false");
    } else if (section == "submodule") {
      overrides.emplace_back(prefix + "ignore", "dirty");
    } else if (section == "protocol") {
      overrides.emplace_back(prefix + "allow", "never");
    }
  }
  return overrides;
}

bool needs_named_overrides(std::string_view subcommand) { return subcommand != "rev-parse" && subcommand != "config"; }

bool describes_submodule_work_trees(std::string_view subcommand) { return subcommand == "commit"; }

std::vector<std::string> subcommand_flags(std::string_view subcommand) {
  if (subcommand == "diff") return {"--no-ext-diff", "--no-textconv", "--ignore-submodules=dirty", "--submodule=short"};
  if (subcommand == "status") return {"--ignore-submodules=dirty"};
  return {};
}

}  // namespace qv::git_hardening
