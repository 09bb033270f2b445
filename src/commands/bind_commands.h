#pragma once
#include <string>
#include <utility>
#include <vector>

#include "lib/command_table.h"

namespace qv {

// Shorthand for the argument schemas beside each handler.
inline constexpr auto S = ArgType::string;
inline constexpr auto SN = ArgType::string_or_null;
inline constexpr auto B = ArgType::boolean;
inline constexpr auto BYTES = ArgType::byte_array;
inline constexpr auto direct = RunMode::direct;
inline constexpr auto task = RunMode::task;

/// One command as the areas declare it: name, argument keys with their JSON
/// types, run mode and handler, side by side.
inline Command command(std::string name, std::vector<ArgSpec> args, RunMode mode, Handler handler) {
  return Command{CommandSpec{std::move(name), std::move(args), mode}, std::move(handler)};
}

// Each area declares its commands, in the order they are described.
std::vector<Command> startup_commands();
std::vector<Command> file_commands();
std::vector<Command> image_commands();
std::vector<Command> watch_commands();
std::vector<Command> git_commands();
std::vector<Command> diagram_commands();
std::vector<Command> render_cache_commands();
std::vector<Command> export_commands();
std::vector<Command> journal_commands();

/// The complete bridge contract, as both programs serve it: every command,
/// its arguments, its run mode and its handler.
CommandTable make_bound_command_table();

}  // namespace qv
