#include <cstdlib>
#include <variant>

#include "commands/bind_commands.h"
#include "lib/app_state.h"
#include "services/mermaid/mermaid_renderer.h"
#include "services/mermaid/mmdc_locator.h"
#include "services/render_cache/render_cache.h"

namespace qv {

namespace {

std::optional<std::string> optional_text(const json& value) {
  return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
}

std::optional<std::string> path_variable() {
  const char* value = std::getenv("PATH");
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

void bind_diagram_commands(CommandTable& table) {
  table.bind("detect_diagram_tools", [](const json& args, CommandContext&) {
    auto found = detect_mmdc(optional_text(args["sidecar"]), path_variable());
    return CommandResult::success(json{{"mmdc", found ? json(*found) : json(nullptr)}});
  });
  table.bind("render_mermaid", [](const json& args, CommandContext& context) {
    MermaidRenderRequest request{args["code"].get<std::string>(), args["theme"].get<std::string>(),
                                 optional_text(args["sidecar"])};
    RenderCache cache(context.state.cache_dir);
    auto outcome = render_mermaid(request, cache, context.events, path_variable());
    if (auto* message = std::get_if<std::string>(&outcome)) return CommandResult::failure(*message);
    return CommandResult::success(to_json(std::get<RenderResult>(outcome)));
  });
}

}  // namespace qv
