#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

/// The browser gets this long to print, from its start.
inline constexpr std::chrono::seconds browser_time_limit{30};

/// The bridge record {"browser": string, "bytes": u64}.
struct PdfExportResult {
  std::string browser;
  std::uint64_t bytes = 0;
};
json to_json(const PdfExportResult& result);

/// Prints a standalone HTML document to `output_path` with a headless
/// Chromium-based `browser` (nothing: none was found). The output folder is
/// created; the document, made inert (`printable_page`), goes to a fresh
/// "quirevale-export-{uuid}.html" in the temporary folder, beside the
/// browser's throwaway profile "quirevale-export-{uuid}.profile"; both are
/// removed again whatever happens. The browser prints with scripts off and
/// no way out to any network (`print_arguments`). It is killed with
/// everything it started when it runs past the time limit. Answers the
/// browser and the PDF's length, or the failure message.
///
/// A browser that exits cleanly without writing a PDF fails with the
/// empty-result message: an empty file is removed, and a file that was
/// already at `output_path` and was left untouched is kept as it was, never
/// mistaken for the new PDF.
Result<PdfExportResult> export_pdf(const std::string& html, const std::string& output_path,
                                   const std::optional<std::string>& browser);

}  // namespace qv
