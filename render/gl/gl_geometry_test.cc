/*
 * Checks the strips by arithmetic alone, without a GL context. The plain quad is compared point by
 * point, because the order of the points is what turns or mirrors the picture while the texture
 * coordinates keep theirs. The rounded strip is checked by its point count, its bounds and the
 * length of its first edge.
 */
#include "render/gl/gl_geometry.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// The rectangle is half the view each way, so it is 1 by 1 in clip units; a ViewRect is filled as
// x0, x1, y0, y1.
RenderPlacement Placement(int rotation, int corner_radius) {
  RenderPlacement entry;
  entry.rect = {0.25f, 0.75f, 0.f, 0.5f}; // clip x -0.5..0.5, y 1..0
  entry.crop = {0.f, 1.f, 0.f, 1.f};
  entry.rotation = rotation;
  entry.draw = true;
  entry.extra = corner_radius;
  return entry;
}

TEST(GlGeometryTest, PlainQuadByRotationAndMirror) {
  struct Case {
    int rotation;
    bool mirror;
    std::vector<GlPoint> positions;
  };
  const float l = -0.5f, r = 0.5f, t = 1.f, b = 0.f;
  const Case cases[] = {
      {0, false, {{l, t}, {r, t}, {l, b}, {r, b}}},
      {90, false, {{r, t}, {r, b}, {l, t}, {l, b}}},
      {180, false, {{r, b}, {l, b}, {r, t}, {l, t}}},
      {270, false, {{l, b}, {l, t}, {r, b}, {r, t}}},
      {0, true, {{r, t}, {l, t}, {r, b}, {l, b}}},
      {45, false, {}},
      {-90, false, {}},
  };
  for (const Case &c : cases) {
    const GlStrip strip = EntryStrip(Placement(c.rotation, 0), c.mirror, 1.f, 1.f, 100, 100);
    // Fatal, since the loop below indexes both lists by the expected size; the odd angles expect
    // an empty strip.
    ASSERT_EQ(c.positions.size(), strip.positions.size()) << c.rotation << " " << c.mirror;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      EXPECT_FLOAT_EQ(c.positions[i].x, strip.positions[i].x) << c.rotation << " point " << i;
      EXPECT_FLOAT_EQ(c.positions[i].y, strip.positions[i].y) << c.rotation << " point " << i;
    }
  }
}

TEST(GlGeometryTest, RoundedStripStaysInsideItsRectangle) {
  for (int rotation : {0, 90, 180, 270}) {
    for (bool mirror : {false, true}) {
      // Radius 10 in a view of 100 is 10 * 2 / 100 = 0.2 in clip units.
      const GlStrip strip = EntryStrip(Placement(rotation, 10), mirror, 1.f, 1.f, 100, 100);
      ASSERT_EQ(44u, strip.positions.size()) << rotation;
      ASSERT_EQ(44u, strip.texture_coordinates.size()) << rotation;
      for (size_t i = 0; i < 44; ++i) {
        EXPECT_GE(strip.positions[i].x, -0.5f - 1e-5f) << rotation << " point " << i;
        EXPECT_LE(strip.positions[i].x, 0.5f + 1e-5f) << rotation << " point " << i;
        EXPECT_GE(strip.texture_coordinates[i].x, -1e-5f) << rotation << " point " << i;
        EXPECT_LE(strip.texture_coordinates[i].y, 1.f + 1e-5f) << rotation << " point " << i;
      }
      // The first pair spans one edge between two corner arcs: 1 less two radii of 0.2.
      const float across = std::abs(strip.positions[0].x - strip.positions[1].x) +
                           std::abs(strip.positions[0].y - strip.positions[1].y);
      EXPECT_NEAR(0.6f, across, 1e-4f) << rotation << " " << mirror;
    }
  }
}

} // namespace
} // namespace webrtc
