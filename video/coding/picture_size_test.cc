/*
 * Table tests for the size helpers, covering exact fits, odd sides, zero inputs and limits.
 */
#include "video/coding/picture_size.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

TEST(PictureSizeTest, FitToAspectRatio) {
  // For 641 x 481 the width first drops to 640, then 640 * 9 / 16 gives 360. In the 1:100 case 100
  // / 100 + 1 = 2 keeps the width at 2; without the added 1 it would round down to 0.
  struct Case {
    uint32_t width, height, aspect_width, aspect_height, fit_width, fit_height;
  } cases[] = {
      {640, 480, 0, 9, 640, 480},  {640, 480, 4, 3, 640, 480},  {640, 480, 16, 9, 640, 360},
      {1280, 720, 4, 3, 960, 720}, {641, 481, 16, 9, 640, 360}, {480, 640, 1, 1, 480, 480},
      {100, 100, 1, 100, 2, 100},
  };
  for (const Case &c : cases) {
    uint32_t w = 0, h = 0;
    FitToAspectRatio(c.width, c.height, c.aspect_width, c.aspect_height, &w, &h);
    EXPECT_EQ(w, c.fit_width) << c.width << "x" << c.height << " " << c.aspect_width;
    EXPECT_EQ(h, c.fit_height) << c.width << "x" << c.height << " " << c.aspect_width;
  }
}

TEST(PictureSizeTest, ChooseScaledSize) {
  // A target of 0 selects the smallest scale, 1/8, and a target far above the area the unscaled
  // size. For 130000 the 3/4 scale wins: 481 x 271 = 130351 is only 351 off.
  struct Case {
    uint32_t width, height, target, chosen_width, chosen_height;
  } cases[] = {
      {1280, 720, 1280 * 720, 1280, 720}, {1280, 720, 640 * 360, 640, 360}, {1280, 720, 0, 160, 90},
      {1280, 720, 10000000, 1280, 720},   {642, 362, 130000, 482, 272}, // 481.5 x 271.5 truncated,
                                                                        // then up to even
  };
  for (const Case &c : cases) {
    uint32_t w = 0, h = 0;
    ChooseScaledSize(c.width, c.height, c.target, &w, &h);
    EXPECT_EQ(w, c.chosen_width) << c.width << "x" << c.height << " " << c.target;
    EXPECT_EQ(h, c.chosen_height) << c.width << "x" << c.height << " " << c.target;
  }
}

TEST(PictureSizeTest, RoundUpToEven) {
  struct Case {
    uint32_t value, limit, rounded;
  } cases[] = {{0, 10, 0}, {1, 10, 2}, {2, 10, 2}, {9, 10, 10}, {11, 10, 10}, {11, 11, 10}};
  // With 11 and limit 11, rounding up gives 12, which is over the limit, so the limit itself is
  // rounded down to 10.
  for (const Case &c : cases)
    EXPECT_EQ(RoundUpToEven(c.value, c.limit), c.rounded) << c.value << " " << c.limit;
}

} // namespace
} // namespace webrtc
