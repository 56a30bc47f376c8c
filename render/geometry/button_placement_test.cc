#include "render/geometry/button_placement.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

struct PlaceCase {
  const char *name;
  ViewRect area;
  uint32_t picture_width, picture_height;
  uint32_t view_width, view_height;
  uint32_t position;
  int32_t offset_x, offset_y, margin;
  bool placed;
  ViewRect expected;
};

TEST(PlaceButtonInAreaTest, Table) {
  const ViewRect full{0, 1, 0, 1};
  const PlaceCase cases[] = {
      {"top right", full, 64, 48, 640, 480, kButtonTopRight, 0, 0, 0, true, {0.9f, 1, 0, 0.1f}},
      {"bottom right",
       full,
       64,
       48,
       640,
       480,
       kButtonBottomRight,
       0,
       0,
       0,
       true,
       {0.9f, 1, 0.9f, 1}},
      {"margin",
       full,
       64,
       48,
       640,
       480,
       kButtonTopRight,
       0,
       0,
       32,
       true,
       {0.85f, 0.95f, 32.0f / 480, 32.0f / 480 + 0.1f}},
      {"offsets",
       full,
       64,
       48,
       640,
       480,
       kButtonBottomRight,
       -64,
       -48,
       0,
       true,
       {0.8f, 0.9f, 0.8f, 0.9f}},
      {"inner area",
       {0.5f, 1, 0.5f, 1},
       64,
       48,
       640,
       480,
       kButtonTopRight,
       0,
       0,
       0,
       true,
       {0.9f, 1, 0.5f, 0.6f}},
      {"wider than the area",
       {0.5f, 0.6f, 0, 1},
       640,
       48,
       640,
       480,
       kButtonTopRight,
       0,
       0,
       0,
       true,
       {0.5f, 0.6f, 0, 0.1f}},
      {"other position", full, 64, 48, 640, 480, 2, 0, 0, 0, false, {}},
      {"empty area", {0.5f, 0.5f, 0, 1}, 64, 48, 640, 480, kButtonTopRight, 0, 0, 0, false, {}},
      {"inverted area", {0, 1, 0.7f, 0.2f}, 64, 48, 640, 480, kButtonTopRight, 0, 0, 0, false, {}},
      {"no view size", full, 64, 48, 0, 480, kButtonTopRight, 0, 0, 0, false, {}},
  };
  for (const PlaceCase &c : cases) {
    ViewRect rect{7, 7, 7, 7};
    const bool placed =
        PlaceButtonInArea(c.area, c.picture_width, c.picture_height, c.view_width, c.view_height,
                          c.position, c.offset_x, c.offset_y, c.margin, &rect);
    ASSERT_EQ(placed, c.placed) << c.name;
    const ViewRect expected = c.placed ? c.expected : ViewRect{7, 7, 7, 7};
    EXPECT_NEAR(rect.x0, expected.x0, 1e-5) << c.name;
    EXPECT_NEAR(rect.x1, expected.x1, 1e-5) << c.name;
    EXPECT_NEAR(rect.y0, expected.y0, 1e-5) << c.name;
    EXPECT_NEAR(rect.y1, expected.y1, 1e-5) << c.name;
  }
}

} // namespace
} // namespace webrtc
