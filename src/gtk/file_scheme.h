#pragma once
#include <webkit2/webkit2.h>

namespace qv::shell {

/// Serves local pictures read-only on quirevale-file:///absolute/path:
/// regular files only (checked on the opened file, so a swapped-in FIFO,
/// device or directory is refused), GET only, with a media type from the
/// extension and a policy that keeps any served document inert.
void register_file_scheme(WebKitWebContext* context);

}  // namespace qv::shell
