/*
 * Runs V4l2Camera against a scripted FakeV4l2Io, so that listing, probing, row conversion, dropped
 * buffers and device loss are checked without hardware; the last test turns to a real camera if
 * one is listed. The streaming tests share one order: script the fake, start with a sink, wait on
 * the collector, stop, then look at the results. Local variables filled by a sink are guarded by a
 * mutex because the pictures come from the camera's own thread. The fake's descriptor and mapping
 * counts going back to zero show that the camera released what it took.
 */
#include "platform/video_source/v4l2_camera.h"

#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include "platform/video_source/fake_v4l2_io.h"
#include "platform/video_source/sample_collector_test.h"
#include "platform/video_source/video_device_list.h"

namespace video_source {
namespace {

constexpr uint32_t kUnknownFourcc = v4l2_fourcc('X', 'X', 'X', 'X');

// Intervals are seconds per picture written as a fraction, so {1, 30} means 30 pictures a second.
// The odd entries are deliberate input for the listing test: a type the capture code does not
// know, a rate that is not whole, and a size without intervals.
void ScriptCamera(FakeV4l2Io *io) {
  io->formats = {
      {V4L2_PIX_FMT_YUYV, {{640, 480, {{1, 30}, {1, 15}}}, {320, 240, {{1, 60}}}}},
      {kUnknownFourcc, {{640, 480, {{1, 30}}}}},
      {V4L2_PIX_FMT_BGR24, {{8, 4, {{1001, 30000}}}}},
      {V4L2_PIX_FMT_MJPEG, {{1280, 720, {}}}},
      {V4L2_PIX_FMT_NV12, {{16, 8, {{1, 25}}}}},
  };
}

TEST(V4l2CameraTest, FormatsComeFromTheDriversListsWithKnownTypesOnly) {
  FakeV4l2Io io;
  ScriptCamera(&io);
  V4l2Camera camera(io, "/dev/video0");
  // Five of the six scripted sizes remain, as the unknown type is left out. The interval
  // 1001/30000 is 29.97 pictures a second and is listed as 30; the MJPEG size without intervals
  // stays, with fps 0 and no rates.
  struct Expected {
    int width, height, fps;
    PixelFormat format;
    std::vector<int> rates;
  } expected[] = {
      {640, 480, 30, PixelFormat::kYUY2, {30, 15}}, {320, 240, 60, PixelFormat::kYUY2, {60}},
      {8, 4, 30, PixelFormat::kRGB24, {30}},        {1280, 720, 0, PixelFormat::kMJPEG, {}},
      {16, 8, 25, PixelFormat::kNV12, {25}},
  };
  const std::vector<VideoFormat> formats = camera.Formats();
  ASSERT_EQ(std::size(expected), formats.size());
  for (size_t index = 0; index < formats.size(); ++index) {
    EXPECT_EQ(expected[index].width, formats[index].width) << index;
    EXPECT_EQ(expected[index].height, formats[index].height) << index;
    EXPECT_EQ(expected[index].fps, formats[index].fps) << index;
    EXPECT_EQ(expected[index].format, formats[index].pixel_format) << index;
    EXPECT_EQ(expected[index].rates, formats[index].rates) << index;
  }
  EXPECT_EQ(0, io.open_descriptors());
}

TEST(V4l2CameraTest, ProbingNamesOnlyStreamingCaptureDevices) {
  FakeV4l2Io io;
  EXPECT_EQ("Fake Camera", V4l2Camera::ProbeName(io, "/dev/video0"));
  EXPECT_EQ("", V4l2Camera::ProbeName(io, "/dev/video1"));
  io.streaming_capture = false;
  EXPECT_EQ("", V4l2Camera::ProbeName(io, "/dev/video0"));
  EXPECT_EQ(0, io.open_descriptors());
}

TEST(V4l2CameraTest, ShortBuffersAreDroppedAndRgbLeavesBottomUp) {
  FakeV4l2Io io;
  ScriptCamera(&io);
  io.row_padding = 4;
  // 8x4 BGR24 needs 4 rows of 28 bytes with the padding.
  io.bytes_used = {112, 111, 0, 1};
  V4l2Camera camera(io, "/dev/video0");
  SampleCollector collector;
  std::vector<std::vector<uint8_t>> raw;
  std::mutex raw_lock;
  std::string error;
  ASSERT_TRUE(camera.Start(
      FormatOf(8, 4, 30, PixelFormat::kRGB24),
      [&](const VideoSample &sample) {
        std::lock_guard<std::mutex> hold(raw_lock);
        // The copy is stored before the collector sees the picture, so `raw` is filled by the time
        // WaitFor(3) succeeds.
        raw.emplace_back(sample.data, sample.data + sample.size);
        collector.Sink()(sample);
      },
      &error))
      << error;
  ASSERT_TRUE(collector.WaitFor(3));
  camera.Stop();
  EXPECT_EQ(30u, io.requested_fps());
  // Taken in order, 111 is one byte short and 1 is far too small; a reported 0 has to pass as a
  // full buffer for the count to be 2.
  EXPECT_EQ(2, camera.short_buffers());
  const std::vector<CollectedPicture> pictures = collector.Pictures();
  EXPECT_EQ(0u, pictures[0].sequence);
  // A dropped buffer uses up no sequence number: the 111-byte one came between these two pictures.
  EXPECT_EQ(1u, pictures[1].sequence);
  std::lock_guard<std::mutex> hold(raw_lock);
  ASSERT_EQ(24u * 4u, raw[0].size());
  // The driver's top row (byte 0) is the last row handed on, without the padding.
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(FakeV4l2Io::RowByte(3 - row), raw[0][row * 24]) << "row " << row;
  EXPECT_EQ(0, io.open_descriptors());
  EXPECT_EQ(0, io.mapped_buffers());
}

TEST(V4l2CameraTest, PlanarRowsLoseTheirPadding) {
  FakeV4l2Io io;
  ScriptCamera(&io);
  io.row_padding = 16;
  V4l2Camera camera(io, "/dev/video0");
  SampleCollector collector;
  std::vector<uint8_t> first;
  std::mutex first_lock;
  std::string error;
  ASSERT_TRUE(camera.Start(
      FormatOf(16, 8, 25, PixelFormat::kNV12),
      [&](const VideoSample &sample) {
        {
          std::lock_guard<std::mutex> hold(first_lock);
          if (first.empty())
            first.assign(sample.data, sample.data + sample.size);
        }
        collector.Sink()(sample);
      },
      &error))
      << error;
  ASSERT_TRUE(collector.WaitFor(1));
  camera.Stop();
  std::lock_guard<std::mutex> hold(first_lock);
  ASSERT_EQ(PictureBytes(PixelFormat::kNV12, 16, 8), first.size());
  // NV12 at 16x8 has 8 luma rows and 4 rows of interleaved chroma, 12 rows of 16 bytes. The last
  // byte of a row shows up padding that was kept: with 32-byte rows, offset 31 for row 1 would
  // still lie in the padding of row 0.
  for (int row = 0; row < 12; ++row)
    EXPECT_EQ(FakeV4l2Io::RowByte(row), first[row * 16 + 15]) << "row " << row;
}

TEST(V4l2CameraTest, AVanishingDeviceEndsTheDelivery) {
  FakeV4l2Io io;
  ScriptCamera(&io);
  io.vanish_after = 2;
  V4l2Camera camera(io, "/dev/video0");
  SampleCollector collector;
  std::string error;
  ASSERT_TRUE(camera.Start(FormatOf(320, 240, 60, PixelFormat::kYUY2), collector.Sink(), &error));
  ASSERT_TRUE(collector.WaitFor(2));
  // Both pictures from before the loss arrive and no third follows. Stop still has to release the
  // descriptor and mappings although the delivery has already ended.
  EXPECT_FALSE(collector.WaitFor(3));
  camera.Stop();
  EXPECT_EQ(2u, collector.Pictures().size());
  EXPECT_EQ(0, io.open_descriptors());
  EXPECT_EQ(0, io.mapped_buffers());
}

TEST(V4l2CameraTest, AFormatTheDriverDoesNotHaveFails) {
  FakeV4l2Io io;
  ScriptCamera(&io);
  V4l2Camera camera(io, "/dev/video0");
  std::string error;
  EXPECT_FALSE(camera.Start(
      FormatOf(800, 600, 30, PixelFormat::kYUY2), [](const VideoSample &) {}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(0, io.open_descriptors());
}

TEST(V4l2CameraTest, ARealCameraStreamsWhenTheMachineHasOne) {
  for (const VideoDeviceEntry &entry : ListVideoDevices()) {
    // The list can also hold virtual cameras, which would prove nothing about real hardware.
    if (entry.kind != DeviceKind::kV4l2)
      continue;
    V4l2Camera camera(V4l2Io::System(), entry.path);
    for (const VideoFormat &format : camera.Formats()) {
      if (format.pixel_format == PixelFormat::kMJPEG)
        continue;
      SampleCollector collector;
      std::string error;
      ASSERT_TRUE(camera.Start(format, collector.Sink(), &error)) << entry.path << ": " << error;
      EXPECT_TRUE(collector.WaitFor(3)) << entry.path;
      camera.Stop();
      return;
    }
  }
  GTEST_SKIP() << "no V4L2 capture device with an uncompressed format on this machine";
}

} // namespace
} // namespace video_source
