// The masks channel with the engine's own MP4 writer creator and our H.264 encoder: a snap of a
// moving picture and a tone, assembled by offset from the page's data, passes ffprobe and
// ffmpeg; a writer whose file cannot be finished gives a snap that was not written.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/thread.h"
#include "libvoip/voip2/engine_components.h"
#include "libvoip/voip2/lumo_channel.h"
#include "libvoip/voip2/mock_vie_wrap.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "recorder/mp4_async_writer_impl.h"
#include "testing/fake_clock.h"
#include "testing/mp4_file.h"
#include "testing/temp_folder.h"
#include "video/h264/encoder/encoder_test_support.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

constexpr double kPi = 3.14159265358979323846;
const SnapRecordingStatus kSnapData = static_cast<SnapRecordingStatus>(1);
const SnapRecordingStatus kSnapNotWritten = static_cast<SnapRecordingStatus>(8);

// The page's side: status 1 pieces placed by offset, a new file after each completion.
class PageObserver : public LumoChannelObserver {
public:
  void OnSnapPicture(const std::vector<uint8_t> &, unsigned, unsigned) override {}
  void OnSnapStatus(const std::string &, SnapRecordingStatus status, unsigned value_a,
                    unsigned value_b, const std::vector<uint8_t> &data) override {
    statuses.push_back(status);
    if (status != kSnapData)
      return;
    if (value_a == 0 && value_b == 0 && data.empty()) {
      files.push_back(current);
      current = testing_media::AssembledFile();
      return;
    }
    EXPECT_EQ(value_b, data.size());
    current.Write(value_a, data.data(), data.size());
  }
  std::vector<SnapRecordingStatus> statuses;
  std::vector<testing_media::AssembledFile> files;
  testing_media::AssembledFile current;
};

void *FailingIndexRealloc(void *block, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  // The muxer's tables grow in multiples of 1024 bytes; the index is the one other large block.
  return size > 1100 && size % 1024 != 0 ? nullptr : std::realloc(block, size);
}

class LumoChannelRecordingTest : public testing::Test {
protected:
  void SetUp() override {
    ON_CALL(voe_, SetAudioModeControl(_)).WillByDefault(Return(true));
    ON_CALL(voe_, StartRecording()).WillByDefault(Return(true));
    ON_CALL(voe_, RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
  }

  // Keeps the writer the factory made, to let it catch up with a test that runs faster than
  // real time.
  void Make(const Mp4AsyncWriterFactory &factory) {
    channel_ = std::make_unique<LumoChannel>(
        &voe_, &vie_, &thread_, &page_, [this, factory](Mp4AsyncWriterObserver *observer) {
          std::unique_ptr<Mp4AsyncWriter> writer = factory(observer);
          writer_ = dynamic_cast<Mp4AsyncWriterImpl *>(writer.get());
          return writer;
        });
    ASSERT_NE(nullptr, writer_);
    ASSERT_TRUE(channel_->Start());
  }
  void CatchUp() {
    ASSERT_TRUE(writer_->WaitIdle());
    RunMessages();
  }

  void RunMessages() {
    while (thread_.ProcessMessages(0) && thread_.GetDelay() == 0) {
    }
  }

  // `frames` pictures at 30 a second with the sound of the recording thread in 10 ms blocks at
  // 16 kHz between them.
  void Record(int width, int height, int frames) {
    const std::vector<uint8_t> pictures = MakeLavfiVideo("testsrc2", width, height, frames);
    ASSERT_FALSE(pictures.empty()) << "ffmpeg makes the test picture";
    const size_t picture_size = static_cast<size_t>(width) * height * 3 / 2;
    std::vector<int16_t> block(160);
    size_t sample = 0;
    for (int f = 0; f < frames; ++f) {
      for (int b = 0; b < (f % 3 == 2 ? 4 : 3); ++b) {
        for (int16_t &value : block)
          value =
              static_cast<int16_t>(std::lround(5000 * std::sin(2 * kPi * 1000 * sample++ / 16000)));
        channel_->Process(-1, webrtc::kRecordingPreprocessing, block.data(), 160, 16000, false);
      }
      webrtc::VideoFrame frame;
      frame.CopyBuffer(static_cast<uint32_t>(picture_size), pictures.data() + f * picture_size);
      frame.width = static_cast<uint32_t>(width);
      frame.height = static_cast<uint32_t>(height);
      frame.time_ms = 20000 + static_cast<uint32_t>(f) * 100 / 3;
      frame.video_type = webrtc::kVideoI420;
      frame.source_kind = webrtc::kSourceCamera;
      channel_->OnRecordingFrame(frame);
      if (f % 20 == 0)
        CatchUp();
      RunMessages();
    }
  }

  talk_base::ScopedFakeClock clock_;
  talk_base::AutoThread thread_;
  NiceMock<MockVoEWrap> voe_;
  NiceMock<MockViEWrap> vie_;
  PageObserver page_;
  Mp4AsyncWriterImpl *writer_ = nullptr;
  std::unique_ptr<LumoChannel> channel_;
};

TEST_F(LumoChannelRecordingTest, SnapThroughTheShippedWriterPlays) {
  ASSERT_TRUE(ProcessEngineComponents().create_mp4_writer) << "the engine makes MP4 writers";
  Make(ProcessEngineComponents().create_mp4_writer);
  ASSERT_TRUE(channel_->StartSnap("snap", false, static_cast<voip::VoipSnapMode>(1), 0));
  RunMessages();
  constexpr int kWidth = 96, kHeight = 64, kFrames = 60;
  Record(kWidth, kHeight, kFrames);
  unsigned width = 0, height = 0;
  ASSERT_TRUE(channel_->StopSnap(&width, &height));
  RunMessages();
  EXPECT_EQ(static_cast<unsigned>(kWidth), width);
  EXPECT_EQ(static_cast<unsigned>(kHeight), height);
  ASSERT_EQ(1u, page_.files.size());

  talk_base::TempFolder folder;
  const testing_media::AvFileCheck snap =
      testing_media::CheckAvFile(page_.files[0], folder.path() + "snap.mp4");
  ASSERT_EQ("", snap.faults);
  EXPECT_EQ(kWidth, snap.video.width);
  EXPECT_EQ(kHeight, snap.video.height);
  // Frames may be dropped only while the writer's queue is full; this pace never fills it.
  EXPECT_EQ(kFrames, snap.video.frames);
  EXPECT_NEAR(2.0, snap.video.duration, 0.05);
  // The sound before the first picture reached the encoder is not recorded.
  EXPECT_NEAR(2.0, snap.audio.duration, 0.1);
}

TEST_F(LumoChannelRecordingTest, FileThatCannotBeFinishedIsASnapNotWritten) {
  Make([](Mp4AsyncWriterObserver *observer) -> std::unique_ptr<Mp4AsyncWriter> {
    Mp4WriterOptions options;
    options.mux_allocator = FailingIndexRealloc;
    return Mp4AsyncWriterImpl::Create(observer, options);
  });
  ASSERT_TRUE(channel_->StartSnap("snap", false, static_cast<voip::VoipSnapMode>(0), 1));
  RunMessages();
  Record(64, 48, 10);
  // The snap's timer: the writer finishes the first file, which fails while the snap runs.
  clock_.AdvanceTimeMillis(1000);
  RunMessages();
  CatchUp();
  unsigned width = 0, height = 0;
  // Nothing is in the next file either.
  EXPECT_FALSE(channel_->StopSnap(&width, &height));
  RunMessages();
  EXPECT_EQ(1, std::count(page_.statuses.begin(), page_.statuses.end(), kSnapNotWritten));
  // Only the empty file after the failed one was finished.
  ASSERT_EQ(1u, page_.files.size());
  EXPECT_TRUE(testing_media::FindBox(page_.files[0].bytes(), "moov/trak").empty());
}

} // namespace
} // namespace voip2
