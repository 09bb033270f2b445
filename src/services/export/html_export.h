#pragma once
#include <string>

#include "lib/result.h"

namespace qv {

/// Writes the exported page to `output_path` through the safe writer: the
/// old file, if any, stays intact until the new one is complete. The page
/// is written with the export policy as its first element
/// (`with_export_policy`), so a browser opening it runs none of its script
/// and loads nothing from outside it. Fails as the writer does.
Outcome export_html(const std::string& html, const std::string& output_path);

}  // namespace qv
