#include <variant>

#include "commands/bind_commands.h"
#include "services/export/browser_locator.h"
#include "services/export/html_export.h"
#include "services/export/pdf_export.h"

namespace qv {

void bind_export_commands(CommandTable& table) {
  table.bind("export_html", [](const json& args, CommandContext&) {
    if (auto failure = export_html(args["html"].get<std::string>(), args["outputPath"].get<std::string>()))
      return CommandResult::failure(*failure);
    return CommandResult::success();
  });
  table.bind("export_pdf", [](const json& args, CommandContext&) {
    auto browser = find_browser(linux_browser_search(process_environment()));
    auto outcome = export_pdf(args["html"].get<std::string>(), args["outputPath"].get<std::string>(), browser);
    if (auto* message = std::get_if<std::string>(&outcome)) return CommandResult::failure(*message);
    return CommandResult::success(to_json(std::get<PdfExportResult>(outcome)));
  });
}

}  // namespace qv
