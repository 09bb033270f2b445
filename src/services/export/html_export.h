#pragma once
#include <optional>
#include <string>

namespace qv {

/// Writes the exported page to `output_path` through the safe writer: the
/// old file, if any, stays intact until the new one is complete. Answers
/// the writer's message on failure.
std::optional<std::string> export_html(const std::string& html, const std::string& output_path);

}  // namespace qv
