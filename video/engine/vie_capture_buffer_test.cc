// The capture buffer on the test's own thread: newest-picture swap, aspect crop, send size,
// grayscale and the mask answers.
#include "video/engine/vie_capture_buffer.h"

#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"

namespace webrtc {
namespace {

struct Seen {
  uint32_t width, height, time_ms;
  bool grey_chroma;
};

class RecordingCallback : public ViEFrameCallback {
public:
  void DeliverFrame(const VideoFrame &frame) override {
    const uint32_t luma = frame.width * frame.height;
    bool grey = frame.length >= luma + 1;
    for (uint32_t i = luma; i < frame.length && grey; ++i)
      grey = frame.buffer[i] == 128;
    seen.push_back({frame.width, frame.height, frame.time_ms, grey});
  }
  std::vector<Seen> seen;
};

// Takes each sent picture as the encoder does: keeps its buffer and hands back the one it kept
// before, of the previous picture's size and content.
class TakingCallback : public RecordingCallback {
public:
  void TakeFrame(VideoFrame &frame) override {
    DeliverFrame(frame);
    bool as_captured = frame.length == I420BufferSize(frame.width, frame.height);
    for (uint32_t i = 0; i < frame.length && as_captured; ++i)
      as_captured = frame.buffer[i] == static_cast<uint8_t>(i * 7);
    pixels_as_captured.push_back(as_captured);
    kept_.SwapFrame(frame);
  }
  std::vector<bool> pixels_as_captured; // the pattern Picture() fills in

private:
  VideoFrame kept_;
};

class RecordingMaskObserver : public ViEMaskObserver {
public:
  void OnMaskState(bool on, const std::string &text) override {
    states.push_back(text);
    last_on = on;
  }
  void OnMaskFlag(bool on) override { flags.push_back(on); }
  void OnMaskLoadStatus(const std::string &, int32_t) override {}
  void OnMaskProperties(const mask::MaskProp &) override {}
  void OnMaskValue(unsigned) override {}
  std::vector<std::string> states;
  std::vector<bool> flags;
  bool last_on = true;
};

VideoFrame Picture(uint32_t width, uint32_t height, uint32_t time_ms, uint8_t preview_only = 0) {
  VideoFrame frame;
  const uint32_t size = I420BufferSize(width, height);
  frame.VerifyAndAllocate(size);
  frame.SetLength(size);
  for (uint32_t i = 0; i < size; ++i)
    frame.buffer[i] = static_cast<uint8_t>(i * 7);
  frame.width = width;
  frame.height = height;
  frame.time_ms = time_ms;
  frame.video_type = kVideoI420;
  frame.preview_only = preview_only;
  return frame;
}

template <typename SendCallback> class CaptureBufferFixture : public ::testing::Test {
protected:
  CaptureBufferFixture() : buffer_(&thread_, &mask_) {
    buffer_.SetSendCallback(&send_);
    buffer_.SetPreviewCallback(&preview_);
    buffer_.SetRawFrameCallback(&raw_);
  }
  void Deliver(VideoFrame frame) { buffer_.DeliverFrame(frame); }
  // Every queued message; one call may stop after a slow one.
  void Run() {
    for (int i = 0; i < 64; ++i)
      thread_.ProcessMessages(0);
  }

  talk_base::AutoThread thread_;
  RecordingMaskObserver mask_;
  ViECaptureBuffer buffer_;
  SendCallback send_;
  RecordingCallback preview_;
  RecordingCallback raw_;
};

using ViECaptureBufferTest = CaptureBufferFixture<RecordingCallback>;
using ViECaptureBufferTakenTest = CaptureBufferFixture<TakingCallback>;

TEST(ChooseSendSizeTest, SizesForAPixelBudget) {
  struct Case {
    uint32_t width, height, target, expected_width, expected_height;
  };
  const Case cases[] = {{640, 480, 76800, 320, 240},
                        {640, 480, 100000, 320, 240},
                        {640, 480, 300000, 632, 474},
                        {640, 480, 250000, 578, 434},
                        {640, 480, 307200, 640, 480}};
  for (const Case &c : cases) {
    uint32_t width = 0;
    uint32_t height = 0;
    ChooseSendSize(c.width, c.height, c.target, &width, &height);
    EXPECT_EQ(c.expected_width, width) << c.target;
    EXPECT_EQ(c.expected_height, height) << c.target;
  }
}

TEST_F(ViECaptureBufferTest, OnlyTheNewestPictureIsProcessedOnce) {
  Deliver(Picture(64, 48, 1));
  Deliver(Picture(64, 48, 2));
  Run();
  ASSERT_EQ(1u, send_.seen.size());
  EXPECT_EQ(2u, send_.seen[0].time_ms);
  EXPECT_EQ(1u, preview_.seen.size());
  EXPECT_EQ(1u, raw_.seen.size());
}

TEST_F(ViECaptureBufferTest, AWaitingPreviewPictureIsNotReplaced) {
  Deliver(Picture(64, 48, 1, 1));
  Deliver(Picture(64, 48, 2));
  Run();
  ASSERT_EQ(1u, preview_.seen.size());
  EXPECT_EQ(1u, preview_.seen[0].time_ms);
  EXPECT_TRUE(send_.seen.empty()) << "a preview picture is never sent";
  EXPECT_TRUE(raw_.seen.empty());
}

TEST_F(ViECaptureBufferTest, AspectCropSendSizeAndGrayscale) {
  struct Case {
    const char *name;
    int32_t aspect_width, aspect_height, target_pixels;
    bool grayscale;
    uint32_t preview_width, preview_height, send_width, send_height;
  };
  const Case cases[] = {
      {"as captured", 0, 0, 0, false, 640, 480, 640, 480},
      {"16:9", 16, 9, 0, false, 640, 360, 640, 360},
      {"quarter budget", 0, 0, 76800, false, 640, 480, 320, 240},
      {"budget near the picture", 0, 0, 300000, false, 640, 480, 632, 474},
      {"grey", 0, 0, 0, true, 640, 480, 640, 480},
  };
  uint32_t time_ms = 100;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    buffer_.SetAspectRatio(c.aspect_width, c.aspect_height);
    buffer_.SetSendSize(c.target_pixels);
    buffer_.SetGrayscale(c.grayscale);
    preview_.seen.clear();
    send_.seen.clear();
    Deliver(Picture(640, 480, ++time_ms));
    Run();
    ASSERT_EQ(1u, preview_.seen.size());
    ASSERT_EQ(1u, send_.seen.size());
    EXPECT_EQ(c.preview_width, preview_.seen[0].width);
    EXPECT_EQ(c.preview_height, preview_.seen[0].height);
    EXPECT_EQ(c.send_width, send_.seen[0].width);
    EXPECT_EQ(c.send_height, send_.seen[0].height);
    EXPECT_EQ(c.grayscale, preview_.seen[0].grey_chroma);
    EXPECT_EQ(c.grayscale, send_.seen[0].grey_chroma);
  }
}

// Pictures of changing sizes, cropped and scaled or not, each sent to a callback that takes its
// buffer: every later picture still reaches the preview and the send callback whole.
TEST_F(ViECaptureBufferTakenTest, ATakenPictureLeavesTheLaterOnesWhole) {
  struct Case {
    uint32_t width, height;
    int32_t aspect_width, aspect_height, target_pixels;
    uint32_t send_width, send_height;
  };
  const Case cases[] = {{640, 480, 0, 0, 0, 640, 480},     {64, 48, 0, 0, 0, 64, 48},
                        {640, 480, 0, 0, 76800, 320, 240}, {1280, 720, 0, 0, 0, 1280, 720},
                        {640, 480, 16, 9, 0, 640, 360},    {640, 480, 0, 0, 0, 640, 480},
                        {1280, 720, 0, 0, 0, 1280, 720}};
  uint32_t time_ms = 0;
  for (const Case &c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                             std::to_string(c.send_width) + "x" + std::to_string(c.send_height);
    buffer_.SetAspectRatio(c.aspect_width, c.aspect_height);
    buffer_.SetSendSize(c.target_pixels);
    preview_.seen.clear();
    send_.seen.clear();
    send_.pixels_as_captured.clear();
    Deliver(Picture(c.width, c.height, ++time_ms));
    Run();
    ASSERT_EQ(1u, preview_.seen.size()) << name;
    ASSERT_EQ(1u, send_.pixels_as_captured.size()) << name << ": taken";
    EXPECT_EQ(time_ms, preview_.seen[0].time_ms) << name;
    EXPECT_EQ(time_ms, send_.seen[0].time_ms) << name;
    EXPECT_EQ(c.send_width, send_.seen[0].width) << name;
    EXPECT_EQ(c.send_height, send_.seen[0].height) << name;
    const bool unscaled = c.send_width == c.width && c.send_height == c.height;
    EXPECT_EQ(unscaled, send_.pixels_as_captured[0]) << name;
  }
}

TEST_F(ViECaptureBufferTest, BadPicturesAreDroppedQuietly) {
  VideoFrame short_buffer = Picture(64, 48, 1);
  short_buffer.width = 640; // claims more pixels than it holds
  buffer_.SetAspectRatio(16, 9);
  Deliver(std::move(short_buffer));
  Run();
  EXPECT_TRUE(send_.seen.empty());
  EXPECT_TRUE(preview_.seen.empty());
  Deliver(Picture(64, 48, 2));
  Run();
  EXPECT_EQ(1u, preview_.seen.size()) << "the next picture starts afresh";
}

TEST_F(ViECaptureBufferTest, MasksAreNotSupported) {
  buffer_.LoadMask("/masks/cat");
  buffer_.LoadMask("");
  Run();
  const ViECaptureBuffer::MaskPaths paths = buffer_.GetMaskPaths();
  EXPECT_EQ(std::vector<std::string>{"Not supported"}, mask_.states);
  EXPECT_FALSE(mask_.last_on);
  EXPECT_EQ(std::vector<bool>{false}, mask_.flags);
  EXPECT_EQ("/model", paths.model);
  EXPECT_EQ("/asset", paths.asset);
  EXPECT_FALSE(paths.loaded);
}

} // namespace
} // namespace webrtc
