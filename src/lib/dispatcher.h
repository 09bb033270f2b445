#pragma once
#include <functional>
#include <string>

#include "lib/command_table.h"
#include "lib/task_pool.h"

namespace qv {

/// Runs one bridge request: looks the command up, checks the arguments, then
/// runs the handler directly or on the task pool. Every outcome, including a
/// refusal, reaches `reply` exactly once; task replies are handed to
/// `deliver`, which moves them to the transport's thread.
class Dispatcher {
 public:
  using Reply = std::function<void(const CommandResult&)>;
  using Deliver = std::function<void(std::function<void()>)>;

  Dispatcher(const CommandTable& table, CommandContext context, TaskPool& pool, Deliver deliver);

  void call(const std::string& name, const json& args, Reply reply);

 private:
  CommandResult run(const CommandSpec& spec, const json& args);
  const CommandTable& table_;
  CommandContext context_;
  TaskPool& pool_;
  Deliver deliver_;
};

}  // namespace qv
