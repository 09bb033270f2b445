#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::shell {

/// A rectangle in the screen's coordinates: a monitor's work area (the part
/// panels and docks leave free) or a window's place and size.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

/// The window as it was when it closed: its size and place while not
/// maximised, and whether it was maximised.
struct WindowGeometry {
  ScreenRect normal;
  bool maximized = false;
  bool operator==(const WindowGeometry&) const = default;
};

/// The size a first run asks for, and the least the window may be.
inline constexpr int preferred_width = 1280;
inline constexpr int preferred_height = 840;
inline constexpr int minimum_width = 720;
inline constexpr int minimum_height = 480;

/// The least size within `work_area`: 720×480, or the work area when that is
/// smaller.
ScreenRect minimum_size_within(const ScreenRect& work_area);

/// The first run: 1280×840, shrunk to leave a tenth of the work area free in
/// each direction (room for the title bar and the frame), never below the
/// minimum size, centred in the work area.
ScreenRect first_run_rect(const ScreenRect& work_area);

/// Where a remembered window opens: on the monitor that holds the centre of
/// its place (the one it overlaps most when none does, else the primary
/// one), shrunk to that monitor's work area and moved inside it, so a window
/// never opens off-screen or larger than the screen. `primary` indexes
/// `work_areas`, which must not be empty.
ScreenRect remembered_rect(const ScreenRect& remembered, const std::vector<ScreenRect>& work_areas,
                           std::size_t primary);

/// The geometry file's text, and back. Text that is not such a record, or a
/// size that is not positive, reads as nothing: the window then opens as on
/// a first run.
std::string geometry_text(const WindowGeometry& geometry);
std::optional<WindowGeometry> parse_geometry(std::string_view text);

}  // namespace qv::shell
