// Intra_Base resampling: the position arithmetic and filter rows, checked where the result is
// known without the filter table (equal sizes, flat planes) and for the region rule.
#include "video/h264/decoder/intra_base_resampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> RandomPlane(int width, int height, unsigned seed) {
  std::vector<uint8_t> plane(static_cast<size_t>(width) * height);
  srand(seed);
  for (uint8_t &v : plane)
    v = static_cast<uint8_t>(rand() & 255);
  return plane;
}

struct Sizes {
  int base_width, base_height, width, height;
};

std::vector<uint8_t> Upsample(const std::vector<uint8_t> &base, const Sizes &s, bool chroma) {
  std::vector<uint8_t> out(static_cast<size_t>(s.width) * s.height);
  UpsampleIntraBase({base.data(), s.base_width, s.base_width, s.base_height}, s.width, s.height,
                    chroma, 0, 0, s.width, s.height, out.data(), s.width);
  return out;
}

TEST(IntraBaseResamplingTest, EqualSizesCopyTheBaseAndFlatPlanesStayFlat) {
  const Sizes identity[] = {{16, 16, 16, 16}, {44, 36, 44, 36}, {7, 5, 7, 5}};
  for (const Sizes &s : identity)
    for (bool chroma : {false, true}) {
      const std::vector<uint8_t> base = RandomPlane(s.base_width, s.base_height, 7);
      EXPECT_EQ(Upsample(base, s, chroma), base) << s.width << "x" << s.height << " " << chroma;
    }
  // 2:1 as the encoder's layers use it, the rounded-up odd halves, 3:2 and a stretch.
  const Sizes ratios[] = {{88, 72, 176, 144}, {36, 20, 72, 40}, {32, 32, 48, 48}, {8, 30, 50, 31}};
  for (const Sizes &s : ratios)
    for (bool chroma : {false, true})
      for (uint8_t value : {0, 1, 128, 255}) {
        const std::vector<uint8_t> base(static_cast<size_t>(s.base_width) * s.base_height, value);
        EXPECT_EQ(Upsample(base, s, chroma), std::vector<uint8_t>(s.width * s.height, value))
            << s.width << "x" << s.height << " " << chroma << " " << int{value};
      }
}

// A region equals that part of the whole plane; past the enhancement size it repeats the last
// column and row (macroblocks across a cropped edge).
TEST(IntraBaseResamplingTest, RegionsMatchThePlaneAndRepeatItsEdges) {
  const Sizes s = {36, 20, 72, 40};
  for (bool chroma : {false, true}) {
    const std::vector<uint8_t> base = RandomPlane(s.base_width, s.base_height, 11);
    const std::vector<uint8_t> whole = Upsample(base, s, chroma);
    const int x0 = 64, y0 = 32, w = 16, h = 16; // reaches 8 past both edges
    std::vector<uint8_t> region(w * h);
    UpsampleIntraBase({base.data(), s.base_width, s.base_width, s.base_height}, s.width, s.height,
                      chroma, x0, y0, w, h, region.data(), w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int wx = std::min(x0 + x, s.width - 1), wy = std::min(y0 + y, s.height - 1);
        ASSERT_EQ(region[y * w + x], whole[wy * s.width + wx]) << x << "," << y << " " << chroma;
      }
  }
}

} // namespace
