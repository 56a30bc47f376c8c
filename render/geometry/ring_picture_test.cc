#include "render/geometry/ring_picture.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

RingParameters Rings(uint32_t width, uint32_t height) {
  RingParameters rings;
  rings.period_ms = 100;
  rings.width = width;
  rings.height = height;
  rings.table_length = 10;
  for (uint32_t k = 0; k < 10; ++k) {
    rings.colours.push_back(0xFF000000u | (k * 20) << 8 | 0xC0);
    rings.scales.push_back(0.1f * static_cast<float>(k + 1));
  }
  return rings;
}

uint8_t Alpha(const std::vector<uint8_t> &picture, uint32_t width, uint32_t x, uint32_t y) {
  return picture[(y * width + x) * 4 + 3];
}

TEST(RingPictureTest, SymmetricAboutBothCentreLines) {
  for (const auto &size : {std::pair<uint32_t, uint32_t>{64, 48}, {33, 17}, {1, 1}}) {
    const uint32_t w = size.first;
    const uint32_t h = size.second;
    for (int32_t t : {0, 50, 130, 250, 999}) {
      const auto picture = RenderRingPicture(Rings(w, h), t);
      ASSERT_EQ(picture.size(), size_t{w} * h * 4);
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
          for (int c = 0; c < 4; ++c) {
            const uint8_t value = picture[(y * w + x) * 4 + c];
            ASSERT_EQ(value, picture[(y * w + (w - 1 - x)) * 4 + c]) << w << "x" << h << " t " << t;
            ASSERT_EQ(value, picture[((h - 1 - y) * w + x) * 4 + c]) << w << "x" << h << " t " << t;
          }
        }
      }
    }
  }
}

TEST(RingPictureTest, RingsGrowAndFinish) {
  RingParameters rings = Rings(64, 64);
  rings.period_ms = 1000;
  // At 10 ms the ring is 6.4 px wide: the centre is covered, the corners are not.
  auto picture = RenderRingPicture(rings, 10);
  EXPECT_GT(Alpha(picture, 64, 32, 32), 0);
  EXPECT_EQ(Alpha(picture, 64, 0, 0), 0);
  EXPECT_EQ(Alpha(picture, 64, 10, 32), 0);
  // At 190 ms (last entry, scale 1) the disc reaches near the edge.
  picture = RenderRingPicture(rings, 190);
  EXPECT_GT(Alpha(picture, 64, 10, 32), 0);
  // At 200 ms the only ring is finished and the next is not born.
  picture = RenderRingPicture(rings, 200);
  EXPECT_EQ(Alpha(picture, 64, 32, 32), 0);
}

// A table length beyond the tables' entries reads no entry past them.
TEST(RingPictureTest, ShortTablesAreNotOverrun) {
  RingParameters rings = Rings(32, 32);
  rings.table_length = 500;
  rings.colours.resize(3);
  rings.scales.resize(7);
  for (int32_t t = -20; t < 2000; t += 7) {
    EXPECT_EQ(RenderRingPicture(rings, t).size(), 32u * 32 * 4);
  }
  rings.period_ms = 0;
  EXPECT_EQ(RenderRingPicture(rings, 100000).size(), 32u * 32 * 4);
  rings.width = 0;
  EXPECT_TRUE(RenderRingPicture(rings, 10).empty());
}

} // namespace
} // namespace webrtc
