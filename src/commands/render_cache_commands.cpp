#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "services/render_cache/render_cache.h"

namespace qv {

namespace {
RenderCache cache_of(const CommandContext& context) { return RenderCache(context.state.cache_dir); }
}  // namespace

void bind_render_cache_commands(CommandTable& table) {
  table.bind("get_cached_render", [](const json& args, CommandContext& context) {
    auto svg = cache_of(context).lookup(args.at("kind").get_ref<const std::string&>(),
                                        args.at("code").get_ref<const std::string&>(),
                                        args.at("theme").get_ref<const std::string&>());
    return CommandResult::success(svg ? json(*svg) : json(nullptr));
  });
  table.bind("put_cached_render", [](const json& args, CommandContext& context) {
    auto failure = cache_of(context).store_and_announce(
        args.at("kind").get_ref<const std::string&>(), args.at("code").get_ref<const std::string&>(),
        args.at("theme").get_ref<const std::string&>(), args.at("svg").get_ref<const std::string&>(),
        context.events);
    return CommandResult::done_or_failed(failure);
  });
  table.bind("get_cache_size", [](const json&, CommandContext& context) {
    return CommandResult::success(cache_stats_json(cache_of(context).stats()));
  });
  table.bind("clear_cache", [](const json&, CommandContext& context) {
    auto outcome = cache_of(context).clear(context.events);
    return outcome.error ? CommandResult::failure(*outcome.error)
                         : CommandResult::success(cache_stats_json(outcome.stats));
  });
}

}  // namespace qv
