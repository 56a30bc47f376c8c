/*
 * Runs the four tile solvers on tiles of one common frame size and compares the normalized
 * rectangles they return with expected values. The grid is checked against fixed patterns and, for
 * many counts, against the window's bounds and area; the other solvers are checked on small cases
 * with known geometry. The last test shows that the packed and strip solvers give the grid's
 * result once there are more tiles than they lay out themselves. The tests share only two helpers,
 * which make the tiles and compare a rectangle.
 */
#include "render/geometry/tile_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace webrtc {
namespace {

// The frame size goes in through SetFrameSize, which ignores a zero width or height; the null
// pointer means that the change flag is not wanted.
std::vector<ViewGeometry> Tiles(size_t count, uint32_t frame_width, uint32_t frame_height) {
  std::vector<ViewGeometry> tiles(count);
  for (ViewGeometry &tile : tiles) {
    tile.SetFrameSize(frame_width, frame_height, 1, nullptr);
  }
  return tiles;
}

// The tolerance absorbs float rounding in thirds and sums; the name tells which case failed.
void ExpectRect(const ViewRect &actual, const ViewRect &expected, const std::string &name) {
  EXPECT_NEAR(actual.x0, expected.x0, 1e-5) << name;
  EXPECT_NEAR(actual.x1, expected.x1, 1e-5) << name;
  EXPECT_NEAR(actual.y0, expected.y0, 1e-5) << name;
  EXPECT_NEAR(actual.y1, expected.y1, 1e-5) << name;
}

// Expected rectangles are written x0, x1, y0, y1, the field order of ViewRect.
struct GridCase {
  const char *name;
  uint32_t width;
  uint32_t height;
  size_t tiles;
  std::vector<ViewRect> expected;
};

// Seven tiles show where the leftover goes: in a landscape or square window six form three rows of
// two and the last takes the right third at full height; in portrait six form two rows of three
// and the last takes the bottom third at full width.
TEST(TileLayoutGridTest, PatternsAndFullRowsWithLeftover) {
  const float t = 1.0f / 3;
  const GridCase cases[] = {
      {"empty list", 640, 480, 0, {{0, 1, 0, 1}}},
      {"one", 640, 480, 1, {{0, 1, 0, 1}}},
      {"two landscape", 640, 480, 2, {{0, 0.5f, 0, 1}, {0.5f, 1, 0, 1}}},
      {"two portrait", 480, 640, 2, {{0, 1, 0, 0.5f}, {0, 1, 0.5f, 1}}},
      {"three landscape", 640, 480, 3, {{0, 0.5f, 0, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 1, 0, 1}}},
      {"three portrait", 480, 640, 3, {{0, 0.5f, 0, 0.5f}, {0.5f, 1, 0, 0.5f}, {0, 1, 0.5f, 1}}},
      {"five landscape",
       640,
       480,
       5,
       {{0, 0.5f, 0, 0.5f},
        {0.5f, 1, 0, 0.5f},
        {0, t, 0.5f, 1},
        {t, 2 * t, 0.5f, 1},
        {2 * t, 1, 0.5f, 1}}},
      {"five portrait",
       480,
       640,
       5,
       {{0, 0.5f, 0, t},
        {0.5f, 1, 0, t},
        {0, 0.5f, t, 2 * t},
        {0.5f, 1, t, 2 * t},
        {0, 1, 2 * t, 1}}},
      {"six landscape",
       640,
       480,
       6,
       {{0, 0.5f, 0, t},
        {0, 0.5f, t, 2 * t},
        {0, 0.5f, 2 * t, 1},
        {0.5f, 1, 0, t},
        {0.5f, 1, t, 2 * t},
        {0.5f, 1, 2 * t, 1}}},
      {"seven landscape",
       640,
       480,
       7,
       {{0, t, 0, t},
        {t, 2 * t, 0, t},
        {0, t, t, 2 * t},
        {t, 2 * t, t, 2 * t},
        {0, t, 2 * t, 1},
        {t, 2 * t, 2 * t, 1},
        {2 * t, 1, 0, 1}}},
      {"seven square",
       500,
       500,
       7,
       {{0, t, 0, t},
        {t, 2 * t, 0, t},
        {0, t, t, 2 * t},
        {t, 2 * t, t, 2 * t},
        {0, t, 2 * t, 1},
        {t, 2 * t, 2 * t, 1},
        {2 * t, 1, 0, 1}}},
      {"seven portrait",
       480,
       640,
       7,
       {{0, t, 0, t},
        {t, 2 * t, 0, t},
        {2 * t, 1, 0, t},
        {0, t, t, 2 * t},
        {t, 2 * t, t, 2 * t},
        {2 * t, 1, t, 2 * t},
        {0, 1, 2 * t, 1}}},
  };
  for (const GridCase &c : cases) {
    // A junk rectangle in the output shows that the solver replaces the old contents and does not
    // append.
    std::vector<ViewRect> out{{5, 5, 5, 5}};
    TileLayoutGrid(c.width, c.height, Tiles(c.tiles, 640, 480), &out);
    ASSERT_EQ(out.size(), c.expected.size()) << c.name;
    for (size_t k = 0; k < out.size(); ++k) {
      ExpectRect(out[k], c.expected[k], std::string(c.name) + " tile " + std::to_string(k));
    }
  }
}

// Every tile gets a rectangle inside the window, whatever the count.
TEST(TileLayoutGridTest, ManyTilesStayInsideTheWindow) {
  for (size_t count = 6; count <= 40; ++count) {
    for (const auto &size : {std::pair<uint32_t, uint32_t>{640, 480}, {480, 640}}) {
      std::vector<ViewRect> out;
      TileLayoutGrid(size.first, size.second, Tiles(count, 640, 480), &out);
      ASSERT_EQ(out.size(), count);
      // Cells that cover the window without gaps or overlaps have areas that sum to 1.
      float covered = 0;
      for (const ViewRect &rect : out) {
        EXPECT_GE(rect.x0, -1e-5f);
        EXPECT_LE(rect.x1, 1 + 1e-5f);
        EXPECT_GE(rect.y0, -1e-5f);
        EXPECT_LE(rect.y1, 1 + 1e-5f);
        covered += rect.Width() * rect.Height();
      }
      EXPECT_NEAR(covered, 1, 1e-4) << count << " tiles";
    }
  }
}

TEST(TileLayoutColumnsTest, ShortLastRowIsCentred) {
  std::vector<ViewRect> out;
  // An aspect of 0 asks for the tiles' mean, here 16:9. Four columns put the centres of the first
  // row at 0.125, 0.375, 0.625 and 0.875.
  TileLayoutColumns(1600, 400, Tiles(5, 1280, 720), 0, &out, false, false, 0, 0);
  ASSERT_EQ(out.size(), 5u);
  // Four columns: the first row holds four tiles, the fifth sits alone in the middle below.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(out[k].CentreX(), 0.125f + 0.25f * static_cast<float>(k), 1e-5) << k;
    EXPECT_NEAR(out[k].CentreY(), 0.25f, 1e-5) << k;
  }
  EXPECT_NEAR(out[4].CentreX(), 0.5f, 1e-5);
  EXPECT_NEAR(out[4].CentreY(), 0.75f, 1e-5);
  // Each tile keeps the pictures' aspect in window pixels.
  for (const ViewRect &rect : out) {
    // Normalized sides must be scaled by the window, 1600 x 400, before their ratio is a pixel
    // aspect.
    EXPECT_NEAR(rect.Width() * 1600 / (rect.Height() * 400), 16.0f / 9, 1e-3);
  }
}

TEST(TileLayoutColumnsTest, GapsAndReversedOrder) {
  std::vector<ViewRect> plain, gapped, reordered;
  const auto tiles = Tiles(2, 640, 480);
  // The second run changes only the gaps and the third only the order, so a difference from plain
  // has one possible source.
  TileLayoutColumns(1000, 500, tiles, 0, &plain, false, false, 0, 0);
  TileLayoutColumns(1000, 500, tiles, 0, &gapped, false, false, 10, 20);
  TileLayoutColumns(1000, 500, tiles, 0, &reordered, true, false, 0, 0);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(gapped.size(), 2u);
  ASSERT_EQ(reordered.size(), 2u);
  // Outer edges lose a full gap, edges between tiles half of one.
  EXPECT_NEAR(gapped[0].x0, plain[0].x0 + 0.01f, 1e-5);
  EXPECT_NEAR(gapped[0].x1, plain[0].x1 - 0.005f, 1e-5);
  EXPECT_NEAR(gapped[1].x1, plain[1].x1 - 0.01f, 1e-5);
  // There is one row, so top and bottom are both outer edges and lose the full 20 of 500 pixels,
  // 0.04.
  EXPECT_NEAR(gapped[0].y0, plain[0].y0 + 0.04f, 1e-5);
  EXPECT_NEAR(gapped[0].y1, plain[0].y1 - 0.04f, 1e-5);
  // With one row of two, reversing all rectangles after the first changes nothing.
  ExpectRect(reordered[1], plain[1], "reordered");
}

TEST(TileLayoutPackedTest, OneTileFillsAndEqualAspectsFillTheWidth) {
  std::vector<ViewRect> out;
  // The 16:9 tile is stretched over a 4:3 window: the solver's last step fills the area and does
  // not keep the aspect.
  TileLayoutPacked(640, 480, Tiles(1, 1280, 720), &out);
  ASSERT_EQ(out.size(), 1u);
  ExpectRect(out[0], {0, 1, 0, 1}, "one tile");

  for (size_t count = 2; count <= kMaxFixedLayoutTiles; ++count) {
    TileLayoutPacked(1280, 720, Tiles(count, 640, 480), &out);
    ASSERT_EQ(out.size(), count);
    float covered = 0;
    float bottom = 0;
    for (const ViewRect &rect : out) {
      EXPECT_GE(rect.x0, -1e-5f) << count;
      EXPECT_LE(rect.x1, 1 + 1e-5f) << count;
      covered += rect.Width() * rect.Height();
      bottom = std::max(bottom, rect.y1);
    }
    EXPECT_NEAR(covered, 1, 1e-4) << count << " tiles";
    EXPECT_NEAR(bottom, 1, 1e-5) << count << " tiles";
  }
}

TEST(TileLayoutStripTest, LineAlongTheEdge) {
  std::vector<ViewRect> out;
  // The area limit is too high to matter, so the two squares grow until they fill the width, 500
  // pixels each.
  TileLayoutStrip(1000, 500, Tiles(2, 500, 500), &out, 1e9f, 0, true, false);
  ASSERT_EQ(out.size(), 2u);
  ExpectRect(out[0], {0, 0.5f, 0, 1}, "from the left");
  ExpectRect(out[1], {0.5f, 1, 0, 1}, "from the left");

  // 100 px² squares: 10 x 10 pixels on the right edge from the top, 10 px apart.
  TileLayoutStrip(200, 100, Tiles(2, 50, 50), &out, 100, 10, false, true);
  ASSERT_EQ(out.size(), 2u);
  ExpectRect(out[0], {0.95f, 1, 0, 0.1f}, "vertical from the top");
  ExpectRect(out[1], {0.95f, 1, 0.2f, 0.3f}, "vertical from the top");

  // The second tile ends 10 pixels left of the first: it spans 170 to 180 of 200 pixels, 0.85 to
  // 0.9.
  TileLayoutStrip(200, 100, Tiles(2, 50, 50), &out, 100, 10, false, false);
  ExpectRect(out[0], {0.95f, 1, 0.9f, 1}, "horizontal from the right");
  ExpectRect(out[1], {0.85f, 0.9f, 0.9f, 1}, "horizontal from the right");
}

// Beyond the fixed arrays both solvers fall back to the grid.
TEST(TileLayoutFixedSolversTest, MoreThanTenTilesUseTheGrid) {
  // Eleven is the first count above the limit.
  for (size_t count : {11u, 16u, 50u}) {
    const auto tiles = Tiles(count, 640, 480);
    std::vector<ViewRect> grid, packed, strip;
    TileLayoutGrid(640, 480, tiles, &grid);
    TileLayoutPacked(640, 480, tiles, &packed);
    TileLayoutStrip(640, 480, tiles, &strip, 1e9f, 4, true, false);
    ASSERT_EQ(packed.size(), count);
    ASSERT_EQ(strip.size(), count);
    for (size_t k = 0; k < count; ++k) {
      // Exact equality is right here because the same grid code made both results.
      EXPECT_EQ(packed[k], grid[k]) << count << " tiles, tile " << k;
      EXPECT_EQ(strip[k], grid[k]) << count << " tiles, tile " << k;
    }
  }
}

} // namespace
} // namespace webrtc
