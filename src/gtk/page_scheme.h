#pragma once
#include <webkit2/webkit2.h>

namespace qv::shell {

/// Root of the page build inside the embedded resources.
inline constexpr const char* page_resource_root = "/top/brightfield/quirevale/page";

/// The policy the page runs under: scripts only from the app itself (plus
/// WebAssembly compilation for the highlighter's regex engine), inline
/// styles for the components and formula typesetting, pictures from the
/// app, data:, blob: and the local-file scheme, and no frames, plugins,
/// forms or base changes.
const char* content_security_policy();

/// Serves the embedded page build on quirevale://app/ (GET only).
void register_page_scheme(WebKitWebContext* context);

}  // namespace qv::shell
