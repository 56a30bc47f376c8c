#include "video/h264/decoder/inter_prediction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Reference sample clipping: every sample of the copy is the plane's sample at the coordinates
// clamped into the plane, for blocks inside, across each border, across corners and wholly
// outside the plane.
TEST(CopyClampedBlockTest, EverySampleComesFromTheClampedPosition) {
  constexpr int32_t kWidth = 24, kHeight = 10;
  std::vector<uint8_t> plane(kWidth * kHeight);
  for (size_t i = 0; i < plane.size(); ++i)
    plane[i] = static_cast<uint8_t>(i * 7 + 3);
  struct Case {
    int32_t x, y, width, height;
  };
  const Case cases[] = {{4, 2, 8, 4},    {-3, 1, 16, 5},   {20, 3, 16, 4}, {-40, -30, 8, 6},
                        {30, 12, 16, 3}, {-2, -2, 32, 21}, {0, 0, 24, 10}, {23, 9, 2, 2},
                        {-16, 4, 16, 2}, {24, -1, 4, 12}};
  for (const Case &c : cases) {
    const int32_t step = c.width + 3; // the copy writes inside its own row width only
    std::vector<uint8_t> out(static_cast<size_t>(step * c.height), 0xEE);
    CopyClampedBlock(plane.data(), out.data(), c.x, c.y, kWidth, kHeight, c.width, c.height, step);
    for (int32_t j = 0; j < c.height; ++j) {
      for (int32_t i = 0; i < step; ++i) {
        uint8_t expected = 0xEE;
        if (i < c.width) {
          const int32_t sx = std::min(std::max(c.x + i, 0), kWidth - 1);
          const int32_t sy = std::min(std::max(c.y + j, 0), kHeight - 1);
          expected = plane[static_cast<size_t>(sy * kWidth + sx)];
        }
        ASSERT_EQ(out[static_cast<size_t>(j * step + i)], expected)
            << "block at " << c.x << "," << c.y << " sample " << i << "," << j;
      }
    }
  }
}

} // namespace
