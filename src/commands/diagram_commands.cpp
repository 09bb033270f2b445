/*
 * Declares the two diagram commands. detect_diagram_tools runs directly and reports the located
 * mmdc path, or null. render_mermaid runs as a task and renders through a render cache kept in the
 * state's cache folder, reporting events through the context.
 */
#include <variant>

#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "platform/search_path.h"
#include "services/mermaid/mermaid_renderer.h"
#include "services/mermaid/mmdc_locator.h"
#include "services/render_cache/render_cache.h"

namespace qv {

namespace {

// Null becomes an empty optional; the schema admits only a string or null here.
std::optional<std::string> optional_text(const json& value) {
  return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
}

}  // namespace

std::vector<Command> diagram_commands() {
  return {
      command("detect_diagram_tools", {{"sidecar", SN}}, direct,
              [](const json& args, CommandContext&) {
                auto found = detect_mmdc(optional_text(args["sidecar"]), process_path_variable());
                return CommandResult::success(json{{"mmdc", found ? json(*found) : json(nullptr)}});
              }),
      command("render_mermaid", {{"code", S}, {"theme", S}, {"sidecar", SN}}, task,
              [](const json& args, CommandContext& context) {
                MermaidRenderRequest request{args["code"].get<std::string>(), args["theme"].get<std::string>(),
                                             optional_text(args["sidecar"])};
                // A fresh cache object is made per call, over the folder held in the shared state.
                RenderCache cache(context.state.cache_dir);
                return CommandResult::from(render_mermaid(request, cache, context.events, process_path_variable()),
                                           [](const RenderResult& result) { return to_json(result); });
              }),
  };
}

}  // namespace qv
