/*
 * Checks scaling and turning on small pictures, mostly with odd sides, where rounded-up chroma
 * planes need more than the usual one and a half bytes per pixel. Picture builds the sources, and
 * RoundedSize gives the byte count expected of the results.
 */
#include "recorder/recording_frame_ops.h"

#include <gtest/gtest.h>

#include <vector>

namespace voip2 {
namespace {

uint32_t RoundedSize(uint32_t width, uint32_t height) {
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

// An I420 picture whose chroma planes are rounded up for odd sizes.
webrtc::VideoFrame Picture(uint32_t width, uint32_t height) {
  webrtc::VideoFrame frame;
  const uint32_t size = RoundedSize(width, height);
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>(i * 7);
  // CopyBuffer is given bytes without dimensions, so width and height are set by hand.
  frame.CopyBuffer(size, bytes.data());
  frame.width = width;
  frame.height = height;
  return frame;
}

// Odd sizes are read and written with their rounded-up chroma planes, which the result's buffer
// and length cover.
TEST(RecordingFrameOpsTest, OddPicturesStayInsideTheirBuffers) {
  // The first case scales 3x5 to 7x3, which needs 21 + 2 * 4 * 2 = 37 bytes, and turns it by 90
  // degrees to 5x3.
  struct Case {
    uint32_t width, height, to_width, to_height;
    int degrees;
  } cases[] = {{3, 5, 7, 3, 90}, {4, 4, 5, 5, 270}, {5, 3, 2, 2, 180}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.width * 100 + c.height);
    const webrtc::VideoFrame source = Picture(c.width, c.height);
    webrtc::VideoFrame scaled, turned;
    ASSERT_TRUE(ScaleI420(source, c.to_width, c.to_height, scaled));
    EXPECT_EQ(scaled.width, c.to_width);
    EXPECT_EQ(scaled.height, c.to_height);
    EXPECT_EQ(scaled.length, RoundedSize(c.to_width, c.to_height));
    EXPECT_GE(scaled.capacity, scaled.length);
    ASSERT_TRUE(RotateI420Upright(source, c.degrees, turned));
    EXPECT_EQ(turned.width, c.degrees == 180 ? c.width : c.height);
    // Swapping the sides keeps the byte count: 3x5 and 5x3 both take 27.
    EXPECT_EQ(turned.length, RoundedSize(c.width, c.height));
    EXPECT_GE(turned.capacity, turned.length);
  }
}

TEST(RecordingFrameOpsTest, ShortSourcesAndBadArgumentsAreRefused) {
  webrtc::VideoFrame source = Picture(5, 3);
  webrtc::VideoFrame target;
  EXPECT_FALSE(ScaleI420(source, 0, 4, target));
  EXPECT_FALSE(RotateI420Upright(source, 45, target));
  // Leaves 22 bytes, while a 5x3 picture needs 15 + 2 * 3 * 2 = 27.
  source.SetLength(5 * 3 * 3 / 2); // without the rounded-up chroma
  EXPECT_FALSE(ScaleI420(source, 4, 4, target));
  EXPECT_FALSE(RotateI420Upright(source, 90, target));
}

} // namespace
} // namespace voip2
