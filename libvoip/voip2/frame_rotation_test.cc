#include "libvoip/voip2/frame_rotation.h"

#include <gtest/gtest.h>

namespace voip2 {
namespace {

// A 3 x 2 picture whose luma counts 1..6 row by row, chroma 2 x 1 per plane.
webrtc::VideoFrame Numbered(int rotation) {
  webrtc::VideoFrame frame;
  frame.width = 3;
  frame.height = 2;
  frame.rotation = rotation;
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 10, 11, 20, 21};
  frame.CopyBuffer(sizeof(pixels), pixels);
  return frame;
}

TEST(FrameRotationTest, TurnsEachPlaneClockwise) {
  const struct {
    int rotation;
    uint32_t width, height;
    std::vector<uint8_t> buffer;
  } cases[] = {
      {0, 3, 2, {1, 2, 3, 4, 5, 6, 10, 11, 20, 21}},
      {90, 2, 3, {4, 1, 5, 2, 6, 3, 10, 11, 20, 21}},
      {180, 3, 2, {6, 5, 4, 3, 2, 1, 11, 10, 21, 20}},
      {270, 2, 3, {3, 6, 2, 5, 1, 4, 11, 10, 21, 20}},
  };
  for (const auto &c : cases) {
    const webrtc::VideoFrame upright = RotateToUpright(Numbered(c.rotation));
    EXPECT_EQ(c.width, upright.width) << c.rotation;
    EXPECT_EQ(c.height, upright.height) << c.rotation;
    EXPECT_EQ(0, upright.rotation) << c.rotation;
    EXPECT_EQ(c.buffer, std::vector<uint8_t>(upright.buffer, upright.buffer + upright.length))
        << c.rotation;
  }
}

TEST(FrameRotationTest, BadFramesGiveEmptyResults) {
  webrtc::VideoFrame short_frame = Numbered(90);
  short_frame.SetLength(short_frame.length - 1);
  EXPECT_TRUE(RotateToUpright(short_frame).empty()) << "buffer short of its size";
  EXPECT_TRUE(ConvertI420To16bpp(short_frame).empty());
  EXPECT_TRUE(RotateToUpright(Numbered(45)).empty()) << "not a quarter turn";
}

TEST(FrameRotationTest, GreyAndPrimariesIn565) {
  const struct {
    const char *label;
    uint8_t y, u, v;
    uint16_t expected;
  } cases[] = {
      {"black", 16, 128, 128, 0x0000},
      {"white", 235, 128, 128, 0xFFFF},
      {"red", 81, 90, 240, 0xF800},
      {"blue", 41, 240, 110, 0x001F},
  };
  for (const auto &c : cases) {
    webrtc::VideoFrame frame;
    frame.width = 1;
    frame.height = 1;
    const uint8_t planes[] = {c.y, c.u, c.v};
    frame.CopyBuffer(sizeof(planes), planes);
    const std::vector<uint8_t> pixels = ConvertI420To16bpp(frame);
    ASSERT_EQ(2u, pixels.size()) << c.label;
    const uint16_t value = static_cast<uint16_t>(pixels[0] | (pixels[1] << 8));
    // Allow one step of rounding per channel.
    EXPECT_NEAR(c.expected >> 11, value >> 11, 1) << c.label;
    EXPECT_NEAR((c.expected >> 5) & 0x3F, (value >> 5) & 0x3F, 2) << c.label;
    EXPECT_NEAR(c.expected & 0x1F, value & 0x1F, 1) << c.label;
  }
}

} // namespace
} // namespace voip2
