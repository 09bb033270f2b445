/*
 * Puts the export policy at the head of the page and writes it through the atomic writer.
 */
#include "services/export/html_export.h"

#include "services/export/export_policy.h"
#include "services/files/atomic_write.h"

namespace qv {

Outcome export_html(const std::string& html, const std::string& output_path) {
  return write_file_atomically(output_path, with_export_policy(html));
}

}  // namespace qv
