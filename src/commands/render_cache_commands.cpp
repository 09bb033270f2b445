/*
 * Binds the rendered-SVG cache commands: look up or store an SVG keyed by kind, code and theme,
 * report the cache's size, and clear it. Each command builds a fresh RenderCache over the cache
 * folder named in the application state.
 */
#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "services/render_cache/render_cache.h"

namespace qv {

namespace {
// A new RenderCache per command; only the folder path is shared between calls.
RenderCache cache_of(const CommandContext& context) { return RenderCache(context.state.cache_dir); }
}  // namespace

std::vector<Command> render_cache_commands() {
  return {
      command("get_cached_render", {{"kind", S}, {"code", S}, {"theme", S}}, task,
              [](const json& args, CommandContext& context) {
                auto svg = cache_of(context).lookup(args.at("kind").get_ref<const std::string&>(),
                                                    args.at("code").get_ref<const std::string&>(),
                                                    args.at("theme").get_ref<const std::string&>());
                // A miss answers JSON null instead of a failure, so the page can tell an absent
                // entry from an error.
                return CommandResult::success(svg ? json(*svg) : json(nullptr));
              }),
      command("put_cached_render", {{"kind", S}, {"code", S}, {"theme", S}, {"svg", S}}, task,
              [](const json& args, CommandContext& context) {
                // store_and_announce gets the event sink along with the key and the SVG.
                return CommandResult::from(cache_of(context).store_and_announce(
                    args.at("kind").get_ref<const std::string&>(), args.at("code").get_ref<const std::string&>(),
                    args.at("theme").get_ref<const std::string&>(), args.at("svg").get_ref<const std::string&>(),
                    context.events));
              }),
      command("get_cache_size", {}, task,
              [](const json&, CommandContext& context) {
                return CommandResult::success(cache_stats_json(cache_of(context).stats()));
              }),
      command("clear_cache", {}, task,
              [](const json&, CommandContext& context) {
                // clear also gets the event sink, and its result becomes the same stats JSON that
                // get_cache_size answers.
                return CommandResult::from(cache_of(context).clear(context.events), cache_stats_json);
              }),
  };
}

}  // namespace qv
