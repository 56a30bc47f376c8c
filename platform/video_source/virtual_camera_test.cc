#include "platform/video_source/virtual_camera.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/video_source/moving_pattern.h"
#include "platform/video_source/sample_collector_test.h"

namespace video_source {
namespace {

// Mean of a rectangle of a plane.
int Mean(const uint8_t *plane, int stride, int x0, int y0, int x1, int y1) {
  long sum = 0;
  for (int row = y0; row < y1; ++row)
    for (int col = x0; col < x1; ++col)
      sum += plane[row * stride + col];
  return static_cast<int>(sum / ((x1 - x0) * (y1 - y0)));
}

TEST(VirtualCameraTest, EveryFormatCarriesTheNumberedUprightPattern) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::CreatePattern();
  ASSERT_EQ(12u, camera->Formats().size());
  const PixelFormat formats[] = {PixelFormat::kI420, PixelFormat::kYUY2, PixelFormat::kNV12,
                                 PixelFormat::kRGB24};
  for (PixelFormat pixel_format : formats) {
    SampleCollector collector;
    std::string error;
    const VideoFormat format = FormatOf(320, 240, 30, pixel_format);
    ASSERT_TRUE(camera->Start(format, collector.Sink(), &error)) << error;
    ASSERT_TRUE(collector.WaitFor(3)) << PixelFormatName(pixel_format);
    camera->Stop();
    const std::vector<CollectedPicture> pictures = collector.Pictures();
    for (size_t index = 0; index < 3; ++index) {
      const CollectedPicture &picture = pictures[index];
      EXPECT_EQ(PictureBytes(pixel_format, 320, 240), picture.size);
      EXPECT_EQ(index, picture.sequence);
      EXPECT_EQ(static_cast<int>(index), ReadPatternFrameNumber(picture.i420.data(), 320, 320, 240))
          << PixelFormatName(pixel_format) << " picture " << index;
    }
    // Top-left red and bottom-right yellow: a picture upside down or mirrored fails here.
    const uint8_t *y = pictures[0].i420.data();
    const uint8_t *v = y + 320 * 240 + 160 * 120;
    EXPECT_NEAR(kPatternQuarters[0].y, Mean(y, 320, 10, 40, 100, 100), 4)
        << PixelFormatName(pixel_format);
    EXPECT_NEAR(kPatternQuarters[3].y, Mean(y, 320, 230, 180, 310, 230), 4)
        << PixelFormatName(pixel_format);
    EXPECT_NEAR(kPatternQuarters[0].v, Mean(v, 160, 5, 20, 50, 50), 6)
        << PixelFormatName(pixel_format);
  }
}

TEST(VirtualCameraTest, FormatsThatAreNotOfferedDoNotStart) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::CreatePattern();
  SampleCollector collector;
  std::string error;
  EXPECT_FALSE(camera->Start(FormatOf(800, 600, 30, PixelFormat::kI420), collector.Sink(), &error));
  EXPECT_FALSE(camera->Start(FormatOf(320, 240, 60, PixelFormat::kI420), collector.Sink(), &error));
  EXPECT_FALSE(camera->Start(FormatOf(320, 240, 30, PixelFormat::kUYVY), collector.Sink(), &error));
  EXPECT_FALSE(error.empty());
  camera->Stop();
}

class Y4mCameraTest : public ::testing::Test {
protected:
  // A 64x32 clip of pattern frames 7, 8, 9; `last_bytes` cuts the last picture short.
  std::string WriteClip(size_t last_bytes) {
    char path[] = "/tmp/y4m_camera_XXXXXX";
    const int fd = mkstemp(path);
    close(fd);
    path_ = path;
    std::ofstream file(path_, std::ios::binary);
    file << "YUV4MPEG2 W64 H32 F50:1 C420jpeg\n";
    std::vector<uint8_t> picture(PictureBytes(PixelFormat::kI420, 64, 32));
    for (uint32_t number = 7; number < 10; ++number) {
      I420Planes planes{picture.data(), picture.data() + 64 * 32,
                        picture.data() + 64 * 32 + 32 * 16, 64, 32};
      DrawTestPattern(number, 64, 32, planes);
      const size_t bytes = number == 9 ? last_bytes : picture.size();
      file << "FRAME\n";
      file.write(reinterpret_cast<const char *>(picture.data()), static_cast<long>(bytes));
    }
    return path_;
  }
  void TearDown() override {
    if (!path_.empty())
      std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(Y4mCameraTest, TheClipPlaysInAllFormatsAndLoops) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::CreateFromY4m(WriteClip(64 * 48));
  ASSERT_EQ(4u, camera->Formats().size());
  EXPECT_EQ(50, camera->Formats()[0].fps);
  SampleCollector collector;
  std::string error;
  ASSERT_TRUE(camera->Start(FormatOf(64, 32, 50, PixelFormat::kRGB24), collector.Sink(), &error));
  ASSERT_TRUE(collector.WaitFor(5));
  camera->Stop();
  const int expected[] = {7, 8, 9, 7, 8};
  const std::vector<CollectedPicture> pictures = collector.Pictures();
  for (size_t index = 0; index < 5; ++index)
    EXPECT_EQ(expected[index], ReadPatternFrameNumber(pictures[index].i420.data(), 64, 64, 32))
        << "picture " << index;
}

TEST_F(Y4mCameraTest, ATruncatedPictureEndsTheDelivery) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::CreateFromY4m(WriteClip(100));
  SampleCollector collector;
  std::string error;
  ASSERT_TRUE(camera->Start(FormatOf(64, 32, 50, PixelFormat::kI420), collector.Sink(), &error));
  ASSERT_TRUE(collector.WaitFor(2));
  // Ten more intervals: a looping camera would have delivered again by now.
  EXPECT_FALSE(collector.WaitFor(3));
  camera->Stop();
  EXPECT_EQ(2u, collector.Pictures().size());
}

TEST(Y4mCameraOpenTest, AnUnreadableFileGivesACameraThatDoesNotStart) {
  std::unique_ptr<VirtualCamera> camera = VirtualCamera::CreateFromY4m("/nonexistent/a.y4m");
  EXPECT_TRUE(camera->Formats().empty());
  EXPECT_FALSE(camera->open_error().empty());
  SampleCollector collector;
  std::string error;
  EXPECT_FALSE(camera->Start(FormatOf(64, 32, 30, PixelFormat::kI420), collector.Sink(), &error));
  EXPECT_EQ(camera->open_error(), error);
}

} // namespace
} // namespace video_source
