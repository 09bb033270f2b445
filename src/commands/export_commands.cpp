/*
 * Declares the export commands. export_html runs directly, while export_pdf runs as a task and
 * looks for a browser on each call before handing it to export_pdf.
 */
#include "commands/bind_commands.h"
#include "services/export/browser_locator.h"
#include "services/export/html_export.h"
#include "services/export/pdf_export.h"

namespace qv {

std::vector<Command> export_commands() {
  return {
      command("export_html", {{"html", S}, {"outputPath", S}}, direct,
              [](const json& args, CommandContext&) {
                return CommandResult::from(
                    export_html(args["html"].get<std::string>(), args["outputPath"].get<std::string>()));
              }),
      command("export_pdf", {{"html", S}, {"outputPath", S}}, task,
              [](const json& args, CommandContext&) {
                // The search reads the process environment on every call rather than once at
                // startup.
                auto browser = find_browser(linux_browser_search(process_environment()));
                return CommandResult::from(
                    export_pdf(args["html"].get<std::string>(), args["outputPath"].get<std::string>(), browser),
                    [](const PdfExportResult& result) { return to_json(result); });
              }),
  };
}

}  // namespace qv
