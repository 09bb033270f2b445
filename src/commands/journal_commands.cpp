/*
 * Binds the journal commands to the journal store held in the application state: writing,
 * removing, listing and reading entries by id. It also answers a recovery flag that the page
 * takes. The store calls run as tasks; the flag is read directly.
 */
#include <chrono>

#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "services/journal/journal_store.h"

namespace qv {

namespace {

// A JSON null becomes no value, so SN arguments may arrive as null; any other value must be a
// string or get throws. The key itself must be present, since at() throws when it is missing.
std::optional<std::string> optional_arg(const json& args, const char* key) {
  const json& value = args.at(key);
  return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
}

// Milliseconds since the Unix epoch by the system clock, passed to list as the current time.
std::int64_t wall_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::vector<Command> journal_commands() {
  return {
      command("write_journal", {{"id", S}, {"path", SN}, {"baseHash", SN}, {"text", S}}, task,
              [](const json& args, CommandContext& context) {
                return CommandResult::from(context.state.journals.write(
                    args.at("id").get_ref<const std::string&>(), optional_arg(args, "path"),
                    optional_arg(args, "baseHash"), args.at("text").get_ref<const std::string&>()));
              }),
      command("remove_journal", {{"id", S}}, task,
              [](const json& args, CommandContext& context) {
                return CommandResult::from(
                    context.state.journals.remove(args.at("id").get_ref<const std::string&>()));
              }),
      command("list_journals", {}, task,
              [](const json&, CommandContext& context) {
                json entries = json::array();
                // Each entry is converted on its own; with no journals the reply is an empty
                // array, not null.
                for (const auto& entry : context.state.journals.list(wall_clock_ms())) entries.push_back(to_json(entry));
                return CommandResult::success(std::move(entries));
              }),
      command("read_journal", {{"id", S}}, task,
              [](const json& args, CommandContext& context) {
                return CommandResult::from(context.state.journals.read(args.at("id").get_ref<const std::string&>()),
                                           [](JournalContent&& content) { return to_json(content); });
              }),
      command("take_page_recovery", {}, direct,
              [](const json&, CommandContext& context) {
                // exchange(false) reads and clears the flag in one step, so after a recovery only
                // the first call answers true.
                return CommandResult::success(context.state.page_recovered.exchange(false));
              }),
  };
}

}  // namespace qv
