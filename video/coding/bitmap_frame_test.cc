/*
 * Checks the bitmap reader with pictures whose pixel values are computed from their position, so a
 * flipped, shifted or badly padded row shows up as a wrong byte. MakeBitmap writes the pattern in
 * either row order and at either depth, and the tests recompute it from the top left of the loaded
 * frame. Further tests cover refused input and a frame used twice.
 */
#include "video/coding/bitmap_frame.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/user32/gdi_object.h"

namespace webrtc {
namespace {

// A DIB section whose pixel at (x, y) from the picture's top is (x, y, 10 x + y [, 200]).
HBITMAP MakeBitmap(int width, int height, int bits, bool top_down) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB section top-down, a positive one bottom-up.
  info.bmiHeader.biHeight = top_down ? -height : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<uint16_t>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  void *data = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &data, nullptr, 0);
  if (bitmap == nullptr)
    return nullptr;
  // DIB rows are padded to whole 32-bit words: 3 pixels of 24 bits take 9 bytes in a row of 12.
  const size_t row_bytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  for (int y = 0; y < height; ++y) {
    // In a bottom-up section of height 3 the picture's top row, y = 0, is stored as row 2.
    uint8_t *row = static_cast<uint8_t *>(data) + (top_down ? y : height - 1 - y) * row_bytes;
    for (int x = 0; x < width; ++x) {
      uint8_t *pixel = row + x * (bits / 8);
      pixel[0] = static_cast<uint8_t>(x);
      pixel[1] = static_cast<uint8_t>(y);
      pixel[2] = static_cast<uint8_t>(10 * x + y);
      if (bits == 32)
        pixel[3] = 200;
    }
  }
  // The caller releases the bitmap with DeleteObject; the pixel memory belongs to the section and
  // goes with it.
  return bitmap;
}

TEST(LoadFrameFromBitmapTest, GivesATopDownPictureOfFourBytePixels) {
  struct Case {
    const char *name;
    int width, height, bits;
    bool top_down;
    // The alpha expected in the frame: 200 as stored in 32-bit bitmaps, 255 filled in for 24-bit
    // ones.
    uint8_t alpha;
  };
  const Case cases[] = {
      {"32-bit bottom-up", 4, 3, 32, false, 200},
      {"32-bit top-down", 5, 2, 32, true, 200},
      {"24-bit with padded rows", 3, 4, 24, false, 255},
      {"24-bit top-down, one column", 1, 3, 24, true, 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HBITMAP bitmap = MakeBitmap(c.width, c.height, c.bits, c.top_down);
    ASSERT_NE(bitmap, nullptr);
    VideoFrame frame;
    ASSERT_TRUE(LoadFrameFromBitmap(bitmap, &frame));
    EXPECT_EQ(frame.video_type, kVideoARGB);
    ASSERT_EQ(frame.width, static_cast<uint32_t>(c.width));
    ASSERT_EQ(frame.height, static_cast<uint32_t>(c.height));
    // The frame has no row padding, so its length is exactly four bytes per pixel even where the
    // bitmap's rows were padded.
    ASSERT_EQ(frame.length, static_cast<uint32_t>(c.width * c.height * 4));
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint8_t *pixel = frame.buffer + (y * c.width + x) * 4;
        const uint8_t expected[4] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                     static_cast<uint8_t>(10 * x + y), c.alpha};
        ASSERT_EQ(std::memcmp(pixel, expected, 4), 0) << "pixel " << x << "," << y;
      }
    }
    DeleteObject(bitmap);
  }
}

TEST(LoadFrameFromBitmapTest, RefusesANullHandleAndOtherDepthsYetMarksTheFrameArgb) {
  VideoFrame frame;
  EXPECT_FALSE(LoadFrameFromBitmap(nullptr, &frame));
  EXPECT_EQ(frame.video_type, kVideoARGB);

  // The stand-in makes no 16-bit sections; a cursor-style record carries the depth.
  HGDIOBJ__ sixteen_bit;
  sixteen_bit.width = 2;
  sixteen_bit.height = 2;
  sixteen_bit.bits_per_pixel = 16;
  // Two rows of 4 bytes, each holding two 16-bit pixels. The record is on the stack, so only this
  // block has to be freed.
  sixteen_bit.bits = static_cast<uint8_t *>(std::calloc(2, 4));
  VideoFrame refused;
  EXPECT_FALSE(LoadFrameFromBitmap(&sixteen_bit, &refused));
  EXPECT_EQ(refused.video_type, kVideoARGB);
  // A refused depth leaves the frame without content: the refusal comes before any allocation.
  EXPECT_EQ(refused.length, 0u);
  std::free(sixteen_bit.bits);
}

// A frame reused for a smaller picture keeps its buffer and takes the new size.
TEST(LoadFrameFromBitmapTest, ReusedFrameTakesTheNextPicturesSize) {
  HBITMAP large = MakeBitmap(8, 8, 32, true);
  HBITMAP small = MakeBitmap(2, 1, 24, true);
  VideoFrame frame;
  ASSERT_TRUE(LoadFrameFromBitmap(large, &frame));
  ASSERT_TRUE(LoadFrameFromBitmap(small, &frame));
  EXPECT_EQ(frame.width, 2u);
  EXPECT_EQ(frame.height, 1u);
  // 2 x 1 pixels at 4 bytes, not the 256 bytes of the first picture.
  EXPECT_EQ(frame.length, 8u);
  EXPECT_EQ(frame.buffer[4], 1) << "second pixel's blue";
  // The large picture had alpha 200 at this position, so 255 shows that the second load overwrote
  // it.
  EXPECT_EQ(frame.buffer[7], 255);
  DeleteObject(large);
  DeleteObject(small);
}

} // namespace
} // namespace webrtc
