#include "video/coding/round_mask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace webrtc {
namespace {

constexpr int kSide = 20;

std::vector<uint8_t> Opaque(int width = kSide, int height = kSide) {
  return std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, 255);
}

uint8_t Alpha(const std::vector<uint8_t> &pixels, int x, int y, int width = kSide) {
  return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3];
}

TEST(ApplyRoundMaskTest, CornersBecomeTransparentAndTheEdgeFades) {
  std::vector<uint8_t> pixels = Opaque();
  const int radius = 6, soft = 2;
  const double falloff = 0.05;
  ASSERT_TRUE(ApplyRoundMask(pixels.data(), kSide, kSide, radius, soft, falloff));
  // Corner pixels (dx = dy = 6: D = 72 > 36) vanish at all four corners.
  for (const auto &[x, y] :
       {std::pair{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
    EXPECT_EQ(Alpha(pixels, x, y), 0) << x << "," << y;
  // Inside the circle but beyond the inner radius: dx = 6, dy = 1 (D = 37 > 36) is gone, dx = 5,
  // dy = 3 (D = 34, between 16 and 36) fades by exp(-falloff x 18).
  EXPECT_EQ(Alpha(pixels, 0, radius - 1), 0);
  EXPECT_EQ(Alpha(pixels, 1, radius - 3),
            static_cast<uint8_t>(255 * std::exp(-falloff * 18) + 0.5));
  // Far from every corner nothing changes.
  EXPECT_EQ(Alpha(pixels, kSide / 2, kSide / 2), 255);
  // The colour bytes are never touched.
  for (size_t i = 0; i < pixels.size(); i += 4)
    ASSERT_EQ(pixels[i], 255) << i;
  // The middle of the top row takes the multiplier of its left corner's innermost pixel
  // (dx = 1, dy = 6: D = 37, outside): transparent.
  EXPECT_EQ(Alpha(pixels, kSide / 2, 0), 0);
  // Rows between the bands: the outermost pixel (dx = 6, D = 37) goes, dx = 5 (D = 26) fades.
  EXPECT_EQ(Alpha(pixels, 0, kSide / 2), 0);
  EXPECT_EQ(Alpha(pixels, 1, kSide / 2), static_cast<uint8_t>(255 * std::exp(-falloff * 10) + 0.5));
  EXPECT_EQ(Alpha(pixels, kSide - 2, kSide / 2), Alpha(pixels, 1, kSide / 2)) << "mirrored";
}

TEST(ApplyRoundMaskTest, RefusesEmptyArguments) {
  std::vector<uint8_t> pixels = Opaque();
  const std::vector<uint8_t> before = pixels;
  EXPECT_FALSE(ApplyRoundMask(pixels.data(), kSide, kSide, 0, 2, 0.05)) << "radius 0";
  EXPECT_FALSE(ApplyRoundMask(pixels.data(), 0, kSide, 4, 2, 0.05)) << "width 0";
  EXPECT_FALSE(ApplyRoundMask(pixels.data(), kSide, 0, 4, 2, 0.05)) << "height 0";
  EXPECT_FALSE(ApplyRoundMask(nullptr, kSide, kSide, 4, 2, 0.05)) << "no pixels";
  EXPECT_EQ(pixels, before);
}

TEST(ApplyRoundMaskTest, RadiusLargerThanThePictureStaysInside) {
  std::vector<uint8_t> pixels = Opaque(5, 3);
  EXPECT_TRUE(ApplyRoundMask(pixels.data(), 5, 3, 8, 2, 0.05));
  EXPECT_EQ(pixels.size(), 5u * 3 * 4);
}

} // namespace
} // namespace webrtc
