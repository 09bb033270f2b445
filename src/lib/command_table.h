#pragma once
#include <functional>
#include <map>
#include <stdexcept>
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
  byte_array,        // JSON array of integers 0..255
  unsigned_integer,  // a non-negative JSON integer
  file_filters,      // array of {name: string, extensions: array of strings}
};

enum class RunMode {
  direct,  // runs on the thread that delivered the request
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

/// One command: its name, argument schema and run mode, declared together
/// with the handler that serves it.
template <class HandlerT>
struct CommandOf {
  CommandSpec spec;
  HandlerT handler;
};

/// Commands in the order they are described. Every listed command has its
/// handler, so none can be served half-made. The bridge's table answers
/// through `Handler`; the window's own services answer later, through a
/// handler of their own kind.
template <class HandlerT>
class CommandTableOf {
 public:
  /// A command without a handler, or a name listed twice, is a programming
  /// error and throws.
  explicit CommandTableOf(std::vector<CommandOf<HandlerT>> commands) {
    specs_.reserve(commands.size());
    for (auto& command : commands) {
      const std::string& name = command.spec.name;
      if (!command.handler) throw std::logic_error("command without a handler: " + name);
      auto [it, inserted] = handlers_.emplace(name, std::move(command.handler));
      if (!inserted) throw std::logic_error("command listed twice: " + name);
      specs_.push_back(std::move(command.spec));
    }
  }

  const CommandSpec* find(std::string_view name) const {
    for (const auto& spec : specs_)
      if (spec.name == name) return &spec;
    return nullptr;
  }
  /// The handler of a listed command; nothing for a name not in the table.
  const HandlerT* handler(std::string_view name) const {
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
  }
  const std::vector<CommandSpec>& specs() const { return specs_; }

 private:
  std::vector<CommandSpec> specs_;
  std::map<std::string, HandlerT, std::less<>> handlers_;
};

using Command = CommandOf<Handler>;
using CommandTable = CommandTableOf<Handler>;

/// Checks `args` against the command's schema before any handler runs.
/// Answers the refusal, or nothing when the arguments fit; `subject` names
/// the kind of command in the refusal ("命令 read_file 缺少参数 path").
std::optional<std::string> check_arguments(const CommandSpec& spec, const json& args,
                                           std::string_view subject = "命令");

/// The table as data: {"commands":[{"name","mode","args":[{"key","type"}]}]}
/// in the table's order, with modes "direct" or "task" and types "string",
/// "string_or_null", "boolean", "byte_array", "unsigned_integer" or
/// "file_filters". Whoever calls the bridge can
/// check itself against it.
json describe_commands(const CommandTable& table);

/// The refusal for a name that is not in the table.
std::string unknown_command_message(std::string_view name);

}  // namespace qv
