#include "lib/dispatcher.h"

#include <exception>

namespace qv {

Dispatcher::Dispatcher(const CommandTable& table, CommandContext context, TaskPool& pool, Deliver deliver)
    : table_(table), context_(context), pool_(pool), deliver_(std::move(deliver)) {}

void Dispatcher::call(const std::string& name, const json& args, Reply reply) {
  const CommandSpec* spec = table_.find(name);
  if (spec == nullptr) return reply(CommandResult::failure(unknown_command_message(name)));
  if (auto refusal = check_arguments(*spec, args)) return reply(CommandResult::failure(*refusal));
  if (spec->mode == RunMode::direct) return reply(run(*spec, args));
  pool_.post([this, spec, args, reply = std::move(reply)] {
    auto result = run(*spec, args);
    deliver_([reply, result = std::move(result)] { reply(result); });
  });
}

CommandResult Dispatcher::run(const CommandSpec& spec, const json& args) {
  // Every command in the table has its handler.
  const Handler& handler = *table_.handler(spec.name);
  // A handler reports failures as values; anything thrown is a bug, but it
  // must still come back as one message rather than take the process down.
  try {
    return handler(args, context_);
  } catch (const std::exception& error) {
    return CommandResult::failure("命令 " + spec.name + " 执行失败: " + error.what());
  } catch (...) {
    return CommandResult::failure("命令 " + spec.name + " 执行失败");
  }
}

}  // namespace qv
