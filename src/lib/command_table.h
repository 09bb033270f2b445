#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_result.h"
#include "lib/json.h"

namespace qv {

struct AppState;
class EventSink;

/// What a handler may reach: the shared state and the event channel.
struct CommandContext {
  AppState& state;
  EventSink& events;
};

enum class ArgType {
  string,
  string_or_null,
  boolean,
  byte_array,  // JSON array of integers 0..255
};

enum class RunMode {
  direct,  // runs to completion on the thread that delivered the request
  task,    // runs on the task pool; never on the window's event thread
};

struct ArgSpec {
  std::string key;
  ArgType type;
};

using Handler = std::function<CommandResult(const json& args, CommandContext& context)>;

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  RunMode mode;
};

/// The one list of bridge commands: names, argument schemas and run modes.
/// Services attach handlers with `bind`; a listed command without a handler
/// answers a clear "not available" message instead of crashing.
class CommandTable {
 public:
  CommandTable();

  /// Attaches the handler of a listed command. Binding a name that is not in
  /// the list, or binding one twice, is a programming error and throws.
  void bind(std::string_view name, Handler handler);

  const CommandSpec* find(std::string_view name) const;
  const Handler* handler(std::string_view name) const;
  const std::vector<CommandSpec>& specs() const { return specs_; }

 private:
  std::vector<CommandSpec> specs_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

/// Checks `args` against the command's schema before any handler runs.
/// Answers the refusal message, or nothing when the arguments fit.
std::optional<std::string> check_arguments(const CommandSpec& spec, const json& args);

/// The table as data: {"commands":[{"name","mode","args":[{"key","type"}]}]}
/// in the table's order, with modes "direct" or "task" and types "string",
/// "string_or_null", "boolean" or "byte_array". Whoever calls the bridge can
/// check itself against it.
json describe_commands(const CommandTable& table);

/// The refusal for a name that is not in the table.
std::string unknown_command_message(std::string_view name);

}  // namespace qv
