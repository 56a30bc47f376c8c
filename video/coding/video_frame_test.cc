/*
 * Checks how a VideoFrame holds its pixels: the byte size computed per pixel format, the aligned
 * buffer that grows on demand, and what copying, swapping, native handles and greying do to buffer
 * and attributes. Buffer, capacity and length are checked apart, because a frame can have memory
 * reserved without holding a picture in it. The tests share no state.
 */
#include "video/coding/video_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace webrtc {
namespace {

// The 4 x 2 picture has 8 pixels, so the size shows the layout: 4:2:0 formats take 8 luma bytes
// and two chroma planes of 2 x 1, 8 + 4 = 12; 16-bit formats take 16, RGB24 24 and ARGB 32. The
// rest of the table, the bare 14 included, gives -1.
TEST(VideoFrameTest, CalcBufferSizeByType) {
  struct Case {
    int32_t type;
    int32_t size; // of a 4 x 2 picture
  } cases[] = {
      {kVideoI420, 12},
      {kVideoIYUV, 12},
      {kVideoRGB24, 24},
      {kVideoARGB, 32},
      {kVideoARGB4444, 16},
      {kVideoRGB565, 16},
      {kVideoARGB1555, 16},
      {kVideoYUY2, 16},
      {kVideoYV12, 12},
      {kVideoUYVY, 16},
      {kVideoMJPEG, -1},
      {kVideoNV21, 12},
      {kVideoNV12, 12},
      {kVideoRGBA, -1},
      {kVideoBGRA, -1},
      {kVideoUnknown, -1},
      {14, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CalcBufferSize(c.type, 4, 2), c.size) << c.type;
}

TEST(VideoFrameTest, AllocationIsAlignedGrowsOnlyAndRefusesZero) {
  VideoFrame frame(kVideoI420);
  EXPECT_EQ(frame.video_type, kVideoI420);
  EXPECT_EQ(frame.VerifyAndAllocate(0), -1);
  EXPECT_EQ(frame.buffer, nullptr);
  ASSERT_EQ(frame.VerifyAndAllocate(1000), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.buffer) % 128, 0u);
  EXPECT_EQ(frame.capacity, 1000u);
  const uint8_t *first = frame.buffer;
  // A smaller request keeps the memory: 500 after 1000 leaves pointer and capacity as they were.
  ASSERT_EQ(frame.VerifyAndAllocate(500), 0);
  EXPECT_EQ(frame.buffer, first);
  EXPECT_EQ(frame.capacity, 1000u);
  ASSERT_EQ(frame.VerifyAndAllocate(5000), 0);
  EXPECT_EQ(frame.capacity, 5000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(frame.buffer) % 128, 0u);
  // Length is bounded by capacity: 5001 is refused, 5000 fills the buffer exactly.
  EXPECT_EQ(frame.SetLength(5001), -1);
  EXPECT_EQ(frame.SetLength(5000), 0);
  EXPECT_EQ(frame.length, 5000u);
}

TEST(VideoFrameTest, CopiesAreDeepAndSwapsExchangeBuffers) {
  VideoFrame frame(kVideoI420);
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(frame.CopyBuffer(6, pixels.data()), 0);
  frame.width = 2;
  frame.height = 2;
  frame.rotation = 90;
  frame.device_rotation = 180;
  frame.source_kind = kSourceCamera;
  frame.preview_only = 1;
  frame.time_ms = 33;
  frame.timestamp = 33 * 90;
  frame.rtp_time_ms = 47721891; // past the 32-bit wrap of the timestamp

  VideoFrame copy = frame;
  EXPECT_NE(copy.buffer, frame.buffer);
  EXPECT_EQ(std::vector<uint8_t>(copy.buffer, copy.buffer + copy.length), pixels);
  EXPECT_EQ(copy.rotation, 90);
  EXPECT_EQ(copy.device_rotation, 180);
  EXPECT_EQ(copy.source_kind, kSourceCamera);
  EXPECT_EQ(copy.preview_only, 1);
  EXPECT_EQ(copy.timestamp, 33u * 90);
  EXPECT_EQ(copy.rtp_time_ms, 47721891u);

  VideoFrame attributes_only;
  EXPECT_TRUE(attributes_only.CopyAttributes(frame));
  EXPECT_EQ(attributes_only.width, 2u);
  // Attributes arrive without pixels, so a width of 2 does not mean there is a picture to read;
  // length and buffer tell.
  EXPECT_EQ(attributes_only.length, 0u);
  EXPECT_EQ(attributes_only.buffer, nullptr);

  VideoFrame other;
  const uint8_t *buffer = frame.buffer;
  // `other` starts empty, so the exchange leaves `frame` without buffer or size: the memory
  // changes owner and no pixel is copied.
  EXPECT_EQ(other.SwapFrame(frame), 0);
  EXPECT_EQ(other.buffer, buffer);
  EXPECT_EQ(other.length, 6u);
  EXPECT_EQ(other.rtp_time_ms, 47721891u) << "the render store swaps pictures in";
  EXPECT_EQ(frame.buffer, nullptr);
  EXPECT_EQ(frame.width, 0u);
}

TEST(VideoFrameTest, NativeHandleFramesAndGreyOut) {
  VideoFrame frame(kVideoI420);
  frame.width = 4;
  frame.height = 2;
  EXPECT_TRUE(frame.AllocateForNativeHandle());
  EXPECT_EQ(frame.buffer, nullptr);
  int handle = 0;
  frame.native_handle = &handle;
  EXPECT_FALSE(frame.AllocateForNativeHandle());
  EXPECT_EQ(frame.capacity, 12u);
  EXPECT_EQ(frame.MakeGrayscale(), -1);

  frame.native_handle = nullptr;
  const std::vector<uint8_t> pixels(12, 7);
  frame.CopyBuffer(12, pixels.data());
  EXPECT_EQ(frame.MakeGrayscale(), 0);
  // The 8 luma bytes stay 7 and the 4 chroma bytes become 128, the neutral value of U and V.
  const std::vector<uint8_t> grey = {7, 7, 7, 7, 7, 7, 7, 7, 128, 128, 128, 128};
  EXPECT_EQ(std::vector<uint8_t>(frame.buffer, frame.buffer + frame.length), grey);

  // A size that claims more than the buffer holds leaves the pixels alone.
  frame.width = 40;
  // A 40 x 2 picture needs 80 + 40 = 120 bytes against the 12 held. The answer is still 0, so it
  // does not tell whether pixels were changed.
  EXPECT_EQ(frame.MakeGrayscale(), 0);
}

} // namespace
} // namespace webrtc
