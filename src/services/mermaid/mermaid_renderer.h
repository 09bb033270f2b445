#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

class EventSink;
class RenderCache;

/// Every mmdc run is bounded by this, counted from the end of its input.
inline constexpr std::chrono::seconds mmdc_time_limit{10};

/// The most that one mmdc run may print (both outputs together), well above
/// any drawing a page can show; beyond it mmdc is killed and the render fails.
inline constexpr std::size_t mmdc_output_limit = std::size_t{32} << 20;

/// The bridge record {"svg": string, "cached": boolean}.
struct RenderResult {
  std::string svg;
  bool cached = false;
};
json to_json(const RenderResult& result);

struct MermaidRenderRequest {
  std::string code;
  std::string theme;
  std::optional<std::string> sidecar;  // configured mmdc path, or null for PATH
};

/// Draws one diagram with mmdc, through the render cache: a hit answers at
/// once without starting any process; a fresh drawing is stored and the new
/// cache statistics are announced. `path_variable` is the PATH searched when
/// no sidecar is configured. Answers the result or the failure (coded
/// "MMDC_UNAVAILABLE" or "MMDC_TIMEOUT", or a drawing error without code).
Result<RenderResult> render_mermaid(const MermaidRenderRequest& request, const RenderCache& cache, EventSink& events,
                                    const std::optional<std::string>& path_variable);

}  // namespace qv
