#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk/window_geometry_rules.h"

namespace qv::shell {
namespace {

std::string shown(const ScreenRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
         std::to_string(r.y);
}

TEST(WindowGeometry, FirstRunFitsTheWorkArea) {
  struct Case {
    ScreenRect work_area;
    std::string expected;
  } cases[] = {
      {{0, 0, 1600, 1000}, "1280x840+160+80"},      // room for the preferred size
      {{0, 27, 1280, 773}, "1152x695+64+66"},       // a 1280×800 screen under a top panel
      {{1920, 0, 1366, 728}, "1229x655+1988+36"},   // a second monitor, beside the first
      {{0, 0, 1024, 600}, "921x540+51+30"},
      {{0, 0, 760, 500}, "720x480+20+10"},          // a tenth free would go below the least size
      {{0, 0, 640, 400}, "640x400+0+0"},            // smaller than the least size: all of it
  };
  for (const auto& c : cases) EXPECT_EQ(shown(first_run_rect(c.work_area)), c.expected) << shown(c.work_area);
}

TEST(WindowGeometry, RememberedWindowStaysOnAMonitorThatExists) {
  const std::vector<ScreenRect> two{{0, 0, 1920, 1050}, {1920, 0, 1280, 770}};
  struct Case {
    ScreenRect remembered;
    std::vector<ScreenRect> work_areas;
    std::string expected;
  } cases[] = {
      {{100, 80, 1000, 700}, two, "1000x700+100+80"},     // fits where it was: unchanged
      {{2000, 50, 1000, 600}, two, "1000x600+2000+50"},   // on the second monitor
      {{2500, 300, 1000, 600}, two, "1000x600+2200+170"}, // hanging off the second's edge: moved in
      {{2000, 0, 1900, 1040}, two, "1280x770+1920+0"},    // too big for its monitor: shrunk
      {{2000, 50, 1000, 600}, {{0, 0, 1920, 1050}}, "1000x600+920+50"},  // its monitor is gone
      {{-5000, -5000, 800, 600}, two, "800x600+0+0"},     // nowhere near: the primary
      {{100, 80, 300, 200}, two, "720x480+100+80"},       // below the least size
  };
  for (const auto& c : cases)
    EXPECT_EQ(shown(remembered_rect(c.remembered, c.work_areas, 0)), c.expected) << shown(c.remembered);
  EXPECT_EQ(shown(remembered_rect({-5000, -5000, 800, 600}, two, 1)), "800x600+1920+0");
}

TEST(WindowGeometry, FileTextRoundTripsAndDamageReadsAsNothing) {
  WindowGeometry geometry{{-20, 40, 1100, 700}, true};
  EXPECT_EQ(parse_geometry(geometry_text(geometry)), geometry);
  EXPECT_EQ(parse_geometry(R"({"x":1,"y":2,"width":800,"height":600})"),
            (WindowGeometry{{1, 2, 800, 600}, false}));
  for (const char* damaged : {"", "{", "[]", R"({"x":1,"y":2,"width":0,"height":600})",
                              R"({"x":1,"y":2,"width":"800","height":600})", R"({"x":1,"y":2,"width":800})",
                              R"({"x":1,"y":2,"width":99999999,"height":600})"})
    EXPECT_EQ(parse_geometry(damaged), std::nullopt) << damaged;
}

}  // namespace
}  // namespace qv::shell
