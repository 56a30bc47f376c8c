/*
 * Draws a synthetic picture and reads the frame number back from its luma. Drawing goes in layers,
 * quarters first, then the moving bar, then the number band, and later layers overwrite earlier
 * ones. Writer and reader share the band height and the block boundaries, so a change to either
 * must reach both.
 */
#include "platform/video_source/moving_pattern.h"

namespace video_source {
namespace {

constexpr int kBits = 16;
// Both levels lie well outside the 61 to 189 range that ReadPatternFrameNumber rejects, which
// leaves room for coding errors.
constexpr uint8_t kBlockOn = 235;
constexpr uint8_t kBlockOff = 16;

int BandHeight(int height) { return height / 8; }

// Fills a half-open rectangle: x1 and y1 are excluded, and an empty range writes nothing. Nothing
// is clipped here, so callers keep within the plane.
void Fill(uint8_t *plane, int stride, int x0, int y0, int x1, int y1, uint8_t value) {
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col)
      plane[row * stride + col] = value;
}

} // namespace

const QuarterColour kPatternQuarters[4] = {
    {81, 90, 240},  // red
    {145, 54, 34},  // green
    {41, 240, 110}, // blue
    {210, 16, 146}, // yellow
};

void DrawTestPattern(uint32_t frame_number, int width, int height, const I420Planes &picture) {
  if (width <= 0 || height <= 0)
    return;
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  const int band = BandHeight(height);
  const int mid_x = width / 2;
  // The quarters split what lies below the band: at height 480 the band is 60 rows and the middle
  // is row 60 + 210 = 270.
  const int mid_y = band + (height - band) / 2;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const int x0 = quarter % 2 ? mid_x : 0;
    const int x1 = quarter % 2 ? width : mid_x;
    const int y0 = quarter / 2 ? mid_y : band;
    const int y1 = quarter / 2 ? height : mid_y;
    const QuarterColour &colour = kPatternQuarters[quarter];
    Fill(picture.y, picture.y_stride, x0, y0, x1, y1, colour.y);
    // Chroma rectangles round outwards so that odd edges stay covered. Where two quarters share a
    // sample, the one drawn later wins.
    Fill(picture.u, picture.uv_stride, x0 / 2, y0 / 2, (x1 + 1) / 2, (y1 + 1) / 2, colour.u);
    Fill(picture.v, picture.uv_stride, x0 / 2, y0 / 2, (x1 + 1) / 2, (y1 + 1) / 2, colour.v);
  }
  // The moving bar: a grey stripe in the lower half that steps 8 pixels a frame.
  const int bar_width = width / 16 > 0 ? width / 16 : 1;
  // At width 640 the bar starts over every 80 frames. Frame 79 puts it at 632, where its 40 pixels
  // are cut to 8.
  const int bar_x = static_cast<int>((frame_number * 8u) % static_cast<uint32_t>(width));
  const int bar_end = bar_x + bar_width < width ? bar_x + bar_width : width;
  Fill(picture.y, picture.y_stride, bar_x, mid_y, bar_end, height, 128);
  Fill(picture.u, picture.uv_stride, bar_x / 2, mid_y / 2, (bar_end + 1) / 2, chroma_height, 128);
  Fill(picture.v, picture.uv_stride, bar_x / 2, mid_y / 2, (bar_end + 1) / 2, chroma_height, 128);

  // The number band, most significant bit first.
  for (int bit = 0; bit < kBits; ++bit) {
    // Multiplying before dividing spreads the remainder: at width 100 the blocks are 6 or 7 pixels
    // wide and end exactly at 100.
    const int x0 = bit * width / kBits;
    const int x1 = (bit + 1) * width / kBits;
    const bool on = (frame_number >> (kBits - 1 - bit)) & 1u;
    Fill(picture.y, picture.y_stride, x0, 0, x1, band, on ? kBlockOn : kBlockOff);
  }
  Fill(picture.u, picture.uv_stride, 0, 0, chroma_width, (band + 1) / 2, 128);
  Fill(picture.v, picture.uv_stride, 0, 0, chroma_width, (band + 1) / 2, 128);
}

int ReadPatternFrameNumber(const uint8_t *y, int y_stride, int width, int height) {
  if (y == nullptr || width < kPatternMinWidth || height < kPatternMinHeight)
    return -1;
  const int band = BandHeight(height);
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int x0 = bit * width / kBits;
    const int x1 = (bit + 1) * width / kBits;
    // Average the block's inner half so that blurred edges do not count.
    int sum = 0;
    int count = 0;
    // At 640x480 this samples rows 15 to 44 and columns 10 to 29 of each 40-pixel block.
    for (int row = band / 4; row < band - band / 4; ++row)
      for (int col = x0 + (x1 - x0) / 4; col < x1 - (x1 - x0) / 4; ++col) {
        sum += y[row * y_stride + col];
        ++count;
      }
    if (count == 0)
      return -1;
    const int mean = sum / count;
    if (mean > 60 && mean < 190)
      return -1;
    // The leftmost block is shifted in first and ends up as bit 15. Frame 65537 reads back as 1.
    number = (number << 1) | (mean >= 190 ? 1 : 0);
  }
  return number;
}

} // namespace video_source
