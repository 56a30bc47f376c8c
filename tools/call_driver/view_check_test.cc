// The view check on pictures the way a receiver shows them: the peer's camera pattern coded at
// its camera's size or scaled down, shown at the camera's size; and a picture that is off.
#include "tools/call_driver/view_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pepper_browser/png_file.h"
#include "platform/video_source/moving_pattern.h"
#include "testing/temp_folder.h"

namespace call_driver {
namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint32_t kFrame = 1234;

// The camera's pattern averaged down to `coded` size, shown back at the camera's size (each
// coded pixel repeated), moved right by `shift` pixels; a grey PNG at `path`.
void WriteShownPicture(const std::string &path, int coded_width, int coded_height, int shift) {
  std::vector<uint8_t> y(kWidth * kHeight), u(kWidth * kHeight / 4), v(u.size());
  video_source::DrawTestPattern(kFrame, kWidth, kHeight,
                                {y.data(), u.data(), v.data(), kWidth, kWidth / 2});
  const int step_x = kWidth / coded_width, step_y = kHeight / coded_height;
  std::vector<uint8_t> rgba(4 * kWidth * kHeight, 255);
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      const int from_col = std::max(0, col - shift);
      const int top = row / step_y * step_y, left = from_col / step_x * step_x;
      int sum = 0;
      for (int r = top; r < top + step_y; ++r)
        for (int c = left; c < left + step_x; ++c)
          sum += y[r * kWidth + c];
      const int luma = sum / (step_x * step_y);
      const uint8_t grey = static_cast<uint8_t>(std::clamp((luma - 16) * 255 / 219, 0, 255));
      uint8_t *pixel = &rgba[4 * (row * kWidth + col)];
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
  ASSERT_TRUE(pepper_browser::WritePng(path, kWidth, kHeight, rgba));
}

TEST(ViewCheckTest, JudgesAPictureAtTheSizeItWasCoded) {
  struct Case {
    const char *name;
    int coded_width, coded_height, shift;
    bool told_coded_size;
    bool shows_the_frame; // within 30 dB of the pattern
  } cases[] = {
      {"coded at the camera's size", kWidth, kHeight, 0, false, true},
      {"coded at a sixteenth, told so", 160, 120, 0, true, true},
      {"coded at a quarter, told so", 320, 240, 0, true, true},
      {"coded at a sixteenth and shown 12 pixels off", 160, 120, 12, true, false},
  };
  talk_base::TempFolder folder;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.path() + "view.png";
    WriteShownPicture(path, c.coded_width, c.coded_height, c.shift);
    const ViewCheck check = c.told_coded_size
                                ? CheckView(path, kWidth, kHeight, c.coded_width, c.coded_height)
                                : CheckView(path, kWidth, kHeight);
    EXPECT_EQ(static_cast<int>(kFrame), check.frame_number);
    EXPECT_EQ(c.shows_the_frame, check.psnr_db >= 30) << check.psnr_db << " dB";
  }
}

} // namespace
} // namespace call_driver
