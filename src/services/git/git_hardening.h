#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

/// What keeps `git` from running programs that the repository names.
///
/// A folder can arrive from anywhere with its `.git` inside, and its
/// configuration (with includes), its attributes and its hooks can name
/// programs: an fsmonitor hook, clean and process filters, textconv and
/// external diff drivers, hooks, a signing program, transports and
/// credential helpers for a lazy fetch. Every git run of ours switches all
/// of these off with settings of the command line's scope, which outrank
/// every configuration file. A feature that would need such a program is
/// not used.
namespace git_hardening {

/// Global options and "-c" settings placed before every subcommand.
const std::vector<std::string>& global_arguments();

/// The regular expression, for `git config -z --get-regexp`, of the keys
/// whose subsection names a driver, submodule or transport that
/// `overrides_for` must switch off by name.
inline constexpr std::string_view named_keys_pattern = R"(^(filter|submodule|protocol)\.)";

/// Settings that switch off, by name, what the listing of `git config -z
/// --get-regexp named_keys_pattern` mentions: every filter driver loses its
/// programs, every submodule's dirty work tree is left unexamined, every
/// transport is refused. Names may hold any character but a line feed, so
/// these are meant for GIT_CONFIG_KEY_n/GIT_CONFIG_VALUE_n, not for "-c".
std::vector<std::pair<std::string, std::string>> overrides_for(std::string_view config_listing);

/// Whether a subcommand can reach what `overrides_for` switches off: the
/// work tree, the index or a missing object. `rev-parse` and `config` only
/// read references and configuration, so they run without the listing
/// and save a process start on every poll.
bool needs_named_overrides(std::string_view subcommand);

/// Whether a subcommand may describe the work trees of submodules without
/// taking a flag that leaves them alone: `git commit` with nothing staged
/// prints the status. The submodules that .gitmodules declares (in the work
/// tree, the index or HEAD) are then switched off by name as well, since
/// .gitmodules can ask for their work trees to be examined.
bool describes_submodule_work_trees(std::string_view subcommand);

/// Flags placed right after the subcommand, for the subcommands that take
/// them: a diff uses no external diff driver and no textconv, and status
/// and diff never ask a submodule's work tree, whose own configuration
/// these settings cannot reach by name.
std::vector<std::string> subcommand_flags(std::string_view subcommand);

}  // namespace git_hardening
}  // namespace qv
