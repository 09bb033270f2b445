#include "commands/bind_commands.h"
#include "services/export/browser_locator.h"
#include "services/export/html_export.h"
#include "services/export/pdf_export.h"

namespace qv {

void bind_export_commands(CommandTable& table) {
  table.bind("export_html", [](const json& args, CommandContext&) {
    return CommandResult::done_or_failed(export_html(args["html"].get<std::string>(), args["outputPath"].get<std::string>()));
  });
  table.bind("export_pdf", [](const json& args, CommandContext&) {
    auto browser = find_browser(linux_browser_search(process_environment()));
    return CommandResult::from(export_pdf(args["html"].get<std::string>(), args["outputPath"].get<std::string>(), browser),
                               [](const PdfExportResult& result) { return to_json(result); });
  });
}

}  // namespace qv
