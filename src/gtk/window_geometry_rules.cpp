/*
 * Computes where and how large the window opens, and converts its remembered geometry to and from
 * JSON text. remembered_rect picks a monitor with monitor_of, sizes the window to that monitor
 * with fitted, then clamps its corner inside the work area. first_run_rect sizes with fitted the
 * same way and centres the result. fitted keeps both paths at or above minimum_size_within.
 * parse_geometry guards the file: any text not in shape yields nullopt.
 */
#include "gtk/window_geometry_rules.h"

#include <algorithm>

#include "lib/json.h"

namespace qv::shell {
namespace {

// Sizes beyond any real screen are a damaged file, not a window.
constexpr int largest_size = 1 << 16;

// Area two rectangles share, zero when they only touch or lie apart: {0,0,100,100} and
// {50,50,100,100} share 50×50 = 2500.
long long overlap(const ScreenRect& a, const ScreenRect& b) {
  long long width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  long long height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return width > 0 && height > 0 ? width * height : 0;
}

bool contains(const ScreenRect& area, int x, int y) {
  // Half-open: the right and bottom edges belong to the neighbour, so a centre on a border between
  // monitors counts for one only.
  return x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
}

const ScreenRect& monitor_of(const ScreenRect& window, const std::vector<ScreenRect>& work_areas, std::size_t primary) {
  int centre_x = window.x + window.width / 2;
  int centre_y = window.y + window.height / 2;
  for (const auto& area : work_areas)
    if (contains(area, centre_x, centre_y)) return area;
  // Starts at the primary area, clamped to the last index, with overlap 0, so only a strictly
  // positive overlap replaces it; ties keep the earlier area. Requires a non-empty list.
  const ScreenRect* best = &work_areas[std::min(primary, work_areas.size() - 1)];
  long long best_overlap = 0;
  for (const auto& area : work_areas) {
    if (long long shared = overlap(window, area); shared > best_overlap) {
      best = &area;
      best_overlap = shared;
    }
  }
  return *best;
}

ScreenRect fitted(int width, int height, const ScreenRect& area) {
  ScreenRect least = minimum_size_within(area);
  ScreenRect rect;
  // x and y stay 0 for the caller to set. The max keeps clamp's bounds ordered: a width-0 area
  // gives a least width of 1, and the upper bound becomes 1 too.
  rect.width = std::clamp(width, least.width, std::max(area.width, least.width));
  rect.height = std::clamp(height, least.height, std::max(area.height, least.height));
  return rect;
}

}  // namespace

ScreenRect minimum_size_within(const ScreenRect& work_area) {
  // max(…, 1) keeps the least size positive even for an empty area; a 600-wide area gives 600, a
  // 1920-wide one 720.
  return ScreenRect{0, 0, std::min(minimum_width, std::max(work_area.width, 1)),
                    std::min(minimum_height, std::max(work_area.height, 1))};
}

ScreenRect first_run_rect(const ScreenRect& work_area) {
  // A 1920×1080 area at 0,0 gives min(1280, 1728) = 1280 by min(840, 972) = 840, placed at x =
  // 320, y = 120.
  ScreenRect rect = fitted(std::min(preferred_width, work_area.width * 9 / 10),
                           std::min(preferred_height, work_area.height * 9 / 10), work_area);
  rect.x = work_area.x + (work_area.width - rect.width) / 2;
  rect.y = work_area.y + (work_area.height - rect.height) / 2;
  return rect;
}

ScreenRect remembered_rect(const ScreenRect& remembered, const std::vector<ScreenRect>& work_areas,
                           std::size_t primary) {
  const ScreenRect& area = monitor_of(remembered, work_areas, primary);
  ScreenRect rect = fitted(remembered.width, remembered.height, area);
  // The max keeps the bounds ordered when the window fills the area; with area x 0, width 1920 and
  // a 1280-wide window, x is clamped into 0…640.
  rect.x = std::clamp(remembered.x, area.x, std::max(area.x, area.x + area.width - rect.width));
  rect.y = std::clamp(remembered.y, area.y, std::max(area.y, area.y + area.height - rect.height));
  return rect;
}

std::string geometry_text(const WindowGeometry& geometry) {
  const ScreenRect& normal = geometry.normal;
  // Only the normal rectangle and the flag are written, as one JSON object followed by a newline.
  return json{{"x", normal.x},
              {"y", normal.y},
              {"width", normal.width},
              {"height", normal.height},
              {"maximized", geometry.maximized}}
             .dump() +
         "\n";
}

std::optional<WindowGeometry> parse_geometry(std::string_view text) {
  // Parsed without exceptions: malformed text yields a discarded value, which is not an object.
  json record = json::parse(text, nullptr, false);
  if (!record.is_object()) return std::nullopt;
  // Accepts only JSON integers within ±65536; 1.5, "10" and 100000 all reject the whole record.
  auto integer = [&record](const char* key) -> std::optional<int> {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    auto value = it->get<long long>();
    if (value < -largest_size || value > largest_size) return std::nullopt;
    return static_cast<int>(value);
  };
  auto x = integer("x"), y = integer("y"), width = integer("width"), height = integer("height");
  // Zero or negative sizes reject the record; x and y may be negative.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  auto maximized = record.find("maximized");
  // A missing or non-boolean "maximized" reads as false instead of rejecting the record.
  return WindowGeometry{ScreenRect{*x, *y, *width, *height},
                        maximized != record.end() && maximized->is_boolean() && maximized->get<bool>()};
}

}  // namespace qv::shell
