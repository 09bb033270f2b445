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

/// One bridge command: its name, argument schema and run mode, declared
/// together with the handler that serves it.
struct Command {
  CommandSpec spec;
  Handler handler;
};

/// The bridge commands in the order they are described. Every listed
/// command has its handler, so none can be served half-made.
class CommandTable {
 public:
  /// A command without a handler, or a name listed twice, is a programming
  /// error and throws.
  explicit CommandTable(std::vector<Command> commands);

  const CommandSpec* find(std::string_view name) const;
  /// The handler of a listed command; nothing for a name not in the table.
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
