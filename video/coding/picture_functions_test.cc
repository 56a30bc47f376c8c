/*
 * Checks the picture operations on small inputs whose result can be worked out by hand. Numbered
 * gives every luma sample its own value, so that a wrong turn or mirror shows up as a wrong byte
 * order. Banded marks the centred 16:9 part of a 4:3 picture, so that cropping can be told from
 * stretching by brightness alone. The conversion tests feed single colours or plain rows through
 * ConvertToI420 and ConvertI420To16bpp and compare the planes or colour channels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "video/coding/picture_conversion.h"
#include "video/coding/video_frame.h"

namespace webrtc {
namespace {

// A 3 x 2 picture whose luma counts 1..6 row by row, chroma 2 x 1 per plane (odd width: the
// chroma planes are rounded up).
VideoFrame Numbered(uint16_t rotation, int32_t source_kind = kSourceNone,
                    uint16_t device_rotation = 0) {
  VideoFrame frame(kVideoI420);
  frame.width = 3;
  frame.height = 2;
  frame.rotation = rotation;
  frame.device_rotation = device_rotation;
  frame.source_kind = source_kind;
  // Six luma bytes, then two for U (10, 11) and two for V (20, 21): ten bytes in all.
  const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 10, 11, 20, 21};
  frame.CopyBuffer(sizeof(pixels), pixels);
  return frame;
}

// Copies only the `length` bytes in use, so spare capacity in the buffer cannot affect a
// comparison.
std::vector<uint8_t> Bytes(const VideoFrame &frame) {
  return {frame.buffer, frame.buffer + frame.length};
}

TEST(RotateToUprightTest, TurnsEachPlaneByTheTotalRotation) {
  // Turns are clockwise: at 90 degrees the left column, read from the bottom up (4, 1), becomes
  // the top row. The 2 x 1 chroma planes turn into 1 x 2, which keeps 10, 11 in order at 90
  // degrees but reverses them at 180 and 270. A source angle of 90 plus a device angle of 180
  // gives the 270 result, while a screen's device angle of 90 counts as 360 - 90 = 270.
  const struct {
    const char *name;
    uint16_t rotation;
    int32_t source_kind;
    uint16_t device_rotation;
    uint32_t width, height;
    std::vector<uint8_t> buffer;
  } cases[] = {
      {"upright", 0, kSourceNone, 0, 3, 2, {1, 2, 3, 4, 5, 6, 10, 11, 20, 21}},
      {"quarter turn", 90, kSourceNone, 0, 2, 3, {4, 1, 5, 2, 6, 3, 10, 11, 20, 21}},
      {"half turn", 180, kSourceNone, 0, 3, 2, {6, 5, 4, 3, 2, 1, 11, 10, 21, 20}},
      {"three quarters", 270, kSourceNone, 0, 2, 3, {3, 6, 2, 5, 1, 4, 11, 10, 21, 20}},
      {"device and source add up", 90, kSourceNone, 180, 2, 3, {3, 6, 2, 5, 1, 4, 11, 10, 21, 20}},
      {"camera picture is mirrored", 0, kSourceCamera, 0, 3, 2, {3, 2, 1, 6, 5, 4, 11, 10, 21, 20}},
      {"screen's device turn counts backwards",
       0,
       kSourceScreen,
       90,
       2,
       3,
       {3, 6, 2, 5, 1, 4, 11, 10, 21, 20}},
  };
  for (const auto &c : cases) {
    VideoFrame source = Numbered(c.rotation, c.source_kind, c.device_rotation);
    VideoFrame upright;
    ASSERT_EQ(source.RotateToUpright(upright), 0) << c.name;
    EXPECT_EQ(upright.width, c.width) << c.name;
    EXPECT_EQ(upright.height, c.height) << c.name;
    // Both angles must be cleared along with the turn, or a later reader would turn the picture a
    // second time.
    EXPECT_EQ(upright.rotation, 0) << c.name;
    EXPECT_EQ(upright.device_rotation, 0) << c.name;
    EXPECT_EQ(Bytes(upright), c.buffer) << c.name;
  }
}

TEST(RotateToUprightTest, RefusesWhatItCannotTurn) {
  VideoFrame upright;
  VideoFrame odd_angle = Numbered(45);
  EXPECT_EQ(odd_angle.RotateToUpright(upright), -1) << "not a quarter turn";
  VideoFrame short_frame = Numbered(90);
  // One byte less than the 3 x 2 picture needs, so a turn would read past the valid data.
  short_frame.SetLength(short_frame.length - 1);
  EXPECT_EQ(short_frame.RotateToUpright(upright), -1) << "buffer short of its size";
  VideoFrame native(kVideoI420);
  native.width = 4;
  native.height = 2;
  static int handle;
  native.native_handle = &handle;
  EXPECT_EQ(native.RotateToUpright(upright), -1);
  // 4 x 2 luma samples plus two chroma planes of 2 x 1 make 12 bytes. The buffer is allocated in
  // the source frame even though the call returns -1.
  EXPECT_EQ(native.capacity, 12u) << "the source got an I420 buffer";
}

TEST(VideoFramePictureTest, RotateByAQuarterSwapsTheSizeAndAddsTheAngle) {
  VideoFrame source(kVideoI420);
  source.VerifyAndAllocate(I420BufferSize(640, 480));
  source.SetLength(I420BufferSize(640, 480));
  source.width = 640;
  source.height = 480;
  // 270 + 90 = 360, which has to wrap to 0 rather than be stored as 360.
  source.rotation = 270;
  VideoFrame turned;
  EXPECT_EQ(source.Rotate(turned, 90), 0);
  EXPECT_EQ(turned.width, 480u);
  EXPECT_EQ(turned.height, 640u);
  EXPECT_EQ(turned.rotation, 0);
  EXPECT_EQ(source.Rotate(turned, 45), -1);
}

// 640 x 480 with rows 60..419 (the centred 16:9 band) at 200 and the rest at 10.
VideoFrame Banded() {
  VideoFrame frame(kVideoI420);
  frame.VerifyAndAllocate(I420BufferSize(640, 480));
  frame.SetLength(I420BufferSize(640, 480));
  frame.width = 640;
  frame.height = 480;
  for (uint32_t row = 0; row < 480; ++row)
    std::memset(frame.buffer + row * 640, row >= 60 && row < 420 ? 200 : 10, 640);
  // Neutral chroma for both planes: each holds a quarter of the luma count, together half of it.
  std::memset(frame.buffer + 640 * 480, 128, 640 * 480 / 2);
  return frame;
}

TEST(VideoFramePictureTest, ScaleWithCropUsesTheCentredBandOfTheDestinationsAspect) {
  const VideoFrame source = Banded();
  // The 640 x 360 band scales by exactly one half to 320 x 180, so with cropping every luma sample
  // is 200. Stretching squeezes all 480 rows into 180, and the dark 60 rows at the top and bottom
  // stay visible as about 22 rows each.
  struct Case {
    const char *name;
    int32_t fit;
    bool only_band;
  } cases[] = {{"crop to 16:9", 1, true}, {"stretch", 0, false}};
  for (const Case &c : cases) {
    VideoFrame scaled(kVideoI420);
    scaled.VerifyAndAllocate(I420BufferSize(320, 180));
    scaled.width = 320;
    scaled.height = 180;
    ASSERT_EQ(source.ScaleTo(scaled, 0, c.fit), 0) << c.name;
    // The length was not set here beforehand; the scaling has to fill it in.
    EXPECT_EQ(scaled.length, I420BufferSize(320, 180));
    bool all_band = true;
    for (uint32_t i = 0; i < 320 * 180; ++i)
      all_band &= scaled.buffer[i] == 200;
    EXPECT_EQ(all_band, c.only_band) << c.name;
  }
  VideoFrame scaled(kVideoI420);
  scaled.VerifyAndAllocate(I420BufferSize(320, 180));
  scaled.width = 320;
  scaled.height = 180;
  EXPECT_EQ(source.ScaleTo(scaled, 3, 0), -1) << "no such filter";
  EXPECT_EQ(source.ScaleTo(scaled, 0, 2), -1) << "no such fit";
}

TEST(VideoFramePictureTest, CropCenterTakesTheMiddle) {
  const VideoFrame source = Banded();
  VideoFrame cropped;
  // (480 - 360) / 2 = 60 rows are skipped at the top, so exactly the bright rows 60 to 419 remain.
  ASSERT_TRUE(source.CropCenter(cropped, 640, 360));
  EXPECT_EQ(cropped.width, 640u);
  EXPECT_EQ(cropped.height, 360u);
  EXPECT_EQ(cropped.video_type, kVideoI420);
  for (uint32_t i = 0; i < 640 * 360; ++i)
    ASSERT_EQ(cropped.buffer[i], 200) << i;
  EXPECT_FALSE(source.CropCenter(cropped, 800, 360)) << "wider than the source";
}

// Each format's bytes for a 2 x 2 picture of one colour; all give Y 81, U 90, V 240 (red) or
// the plane values themselves.
TEST(ConvertToI420Test, EachFormatComesOutAsI420) {
  // The RGB rows allow a difference of 2 because their conversion rounds; the YUV formats only
  // move bytes and must match exactly. With one colour in all four pixels, the bottom-up reading
  // of RGB24 makes no difference here.
  const struct {
    const char *name;
    int32_t type;
    std::vector<uint8_t> source;
    int tolerance;
  } cases[] = {
      {"I420", kVideoI420, {81, 81, 81, 81, 90, 240}, 0},
      {"IYUV", kVideoIYUV, {81, 81, 81, 81, 90, 240}, 0},
      {"YV12", kVideoYV12, {81, 81, 81, 81, 240, 90}, 0},
      {"NV12", kVideoNV12, {81, 81, 81, 81, 90, 240}, 0},
      {"NV21", kVideoNV21, {81, 81, 81, 81, 240, 90}, 0},
      {"YUY2", kVideoYUY2, {81, 90, 81, 240, 81, 90, 81, 240}, 0},
      {"UYVY", kVideoUYVY, {90, 81, 240, 81, 90, 81, 240, 81}, 0},
      {"RGB24 (B, G, R)", kVideoRGB24, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}, 2},
      {"BGRA", kVideoARGB, {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}, 2},
      {"BGRA, second code",
       kVideoBGRA,
       {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255},
       2},
      {"RGBA", kVideoRGBA, {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}, 2},
  };
  for (const auto &c : cases) {
    // Four Y bytes, then one U and one V; the zero strides in the call mean a stride equal to the
    // width of 2.
    uint8_t out[6] = {};
    ASSERT_EQ(ConvertToI420(c.type, c.source.data(), 2, 2, out, 0, 0, nullptr, 0, false), 0)
        << c.name;
    const uint8_t expected[6] = {81, 81, 81, 81, 90, 240};
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(out[i], expected[i], c.tolerance) << c.name << " byte " << i;
  }
  const uint8_t any[32] = {};
  uint8_t out[6];
  // The casts give all list elements one type, which the braced list of the loop needs.
  for (int32_t type : {int32_t{kVideoARGB4444}, int32_t{kVideoRGB565}, int32_t{kVideoARGB1555},
                       int32_t{kVideoMJPEG}, 14, 99})
    EXPECT_EQ(ConvertToI420(type, any, 2, 2, out, 0, 0, nullptr, 0, false), -1) << type;
}

TEST(ConvertToI420Test, Rgb24IsReadBottomUpUnlessTopDown) {
  // Top row white, bottom row black.
  const uint8_t rows[] = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  uint8_t out[6];
  ASSERT_EQ(ConvertToI420(kVideoRGB24, rows, 2, 2, out, 0, 0, nullptr, 0, true), 0);
  // Bytes 0 and 2 are the first pixels of the upper and the lower output row.
  EXPECT_GT(out[0], out[2]);
  ASSERT_EQ(ConvertToI420(kVideoRGB24, rows, 2, 2, out, 0, 0, nullptr, 0, false), 0);
  EXPECT_LT(out[0], out[2]);
}

TEST(ConvertI420To16bppTest, GreyAndPrimariesIn565) {
  // Luma runs from 16 (black) to 235 (white) and chroma is neutral at 128, so these inputs reach
  // the ends of the RGB565 channels.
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
    const uint8_t planes[] = {c.y, c.y, c.y, c.y, c.u, c.v};
    uint8_t pixels[8] = {};
    ASSERT_EQ(ConvertI420To16bpp(planes, pixels, 2, 2), 0) << c.label;
    // RGB565 is stored low byte first: pure red, 0xF800, lies in memory as 0x00, 0xF8.
    const uint16_t value = static_cast<uint16_t>(pixels[0] | (pixels[1] << 8));
    // One step of rounding per channel.
    EXPECT_NEAR(c.expected >> 11, value >> 11, 1) << c.label;
    // Green has six bits where red and blue have five, so the same rounding error can span two
    // steps.
    EXPECT_NEAR((c.expected >> 5) & 0x3F, (value >> 5) & 0x3F, 2) << c.label;
    EXPECT_NEAR(c.expected & 0x1F, value & 0x1F, 1) << c.label;
  }
}

} // namespace
} // namespace webrtc
