#include "audio/processing/voice_detection_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/resampler.h"
#include "audio/processing/test_capture.h"
#include "audio/processing/voice_activity_core.h"
#include "media/audio_frame.h"
#include "testing/test_signals.h"

namespace webrtc {
namespace {

using test::MakeSignal;
using test::RunCapture;

class VoiceDetectionImplTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(nullptr, VoiceActivityCore::Get()) << "webrtc-audio-processing is installed";
    module_ = std::make_unique<AudioProcessingImpl>(Resampler::Create());
    ASSERT_EQ(0, module_->Initialize());
    detection_ = module_->voice_detection();
  }

  std::unique_ptr<AudioProcessingImpl> module_;
  VoiceDetection *detection_ = nullptr;
};

int CountOf(const std::vector<int> &values, int value) {
  return static_cast<int>(std::count(values.begin(), values.end(), value));
}

TEST_F(VoiceDetectionImplTest, SettersAcceptOnlyTheirValues) {
  EXPECT_EQ(-6, detection_->set_frame_size_ms(15));
  EXPECT_EQ(10, detection_->frame_size_ms());
  EXPECT_EQ(0, detection_->set_frame_size_ms(30));
  EXPECT_EQ(30, detection_->frame_size_ms());
  for (int likelihood : {-1, 4})
    EXPECT_EQ(-6, detection_->set_likelihood(static_cast<VoiceDetection::Likelihood>(likelihood)))
        << likelihood;
  EXPECT_EQ(VoiceDetection::kLowLikelihood, detection_->likelihood());
  EXPECT_EQ(0, detection_->set_likelihood(VoiceDetection::kHighLikelihood));
  EXPECT_EQ(VoiceDetection::kHighLikelihood, detection_->likelihood());
}

// A talker is told from silence and from low noise at every likelihood; the samples stay as
// they came, only the blocks' activity marks change.
TEST_F(VoiceDetectionImplTest, TellsATalkerFromSilenceAndLowNoise) {
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> talker = MakeSignal(test::Talker(3000), 16000, 2);
  const std::vector<int16_t> low_noise = MakeSignal(test::Noise(5), 16000, 2);
  const std::vector<int16_t> silence(talker.size(), 0);
  for (int likelihood = 0; likelihood <= 3; ++likelihood) {
    SCOPED_TRACE(testing::Message() << "likelihood " << likelihood);
    ASSERT_EQ(0, detection_->set_likelihood(static_cast<VoiceDetection::Likelihood>(likelihood)));
    const test::CaptureRun speech = RunCapture(*module_, talker, 16000, 1);
    EXPECT_EQ(talker, speech.output);
    // The envelope is silent a little under half of the time.
    EXPECT_GT(CountOf(speech.activity, AudioFrame::kVadActive), 90);
    for (const std::vector<int16_t> *quiet : {&silence, &low_noise}) {
      const test::CaptureRun run = RunCapture(*module_, *quiet, 16000, 1);
      EXPECT_LT(CountOf(run.activity, AudioFrame::kVadActive), 10);
      EXPECT_EQ(*quiet, run.output);
    }
  }
}

// The decisions follow a talker who speaks for half a second and pauses for half a second, at
// every likelihood: voice in the loud part of each syllable, none at the end of each pause (the
// detector holds its decision for a while after speech).
TEST_F(VoiceDetectionImplTest, DecisionsFollowTalkAndPauses) {
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> talker = MakeSignal(test::Talker(3000), 16000, 3);
  const std::vector<int16_t> noise = MakeSignal(test::Noise(5), 16000, 3);
  std::vector<int16_t> input(talker.size());
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = static_cast<int16_t>((i / 8000) % 2 == 0 ? talker[i] : noise[i]);
  for (int likelihood = 0; likelihood <= 3; ++likelihood) {
    SCOPED_TRACE(testing::Message() << "likelihood " << likelihood);
    ASSERT_EQ(0, detection_->set_likelihood(static_cast<VoiceDetection::Likelihood>(likelihood)));
    const test::CaptureRun run = RunCapture(*module_, input, 16000, 1);
    for (size_t block = 0; block < run.activity.size(); ++block) {
      const size_t phase = block % 100;
      if (phase < 50 && phase % 25 >= 3 && phase % 25 < 10) {
        EXPECT_EQ(AudioFrame::kVadActive, run.activity[block]) << "speech block " << block;
      }
      if (phase >= 80) {
        EXPECT_EQ(AudioFrame::kVadPassive, run.activity[block]) << "pause block " << block;
      }
    }
  }
}

// 20 and 30 ms frames are gathered over two or three blocks: the core sees the whole frame when
// it is complete, and the blocks meanwhile carry the last decision.
TEST_F(VoiceDetectionImplTest, LongerFramesAreDecidedWhenComplete) {
  const std::vector<int16_t> input = MakeSignal(test::Talker(3000), 16000, 1.2);
  const VoiceActivityCore &core = *VoiceActivityCore::Get();
  for (int frame_ms : {10, 20, 30}) {
    SCOPED_TRACE(testing::Message() << frame_ms << " ms");
    ASSERT_EQ(0, detection_->set_frame_size_ms(frame_ms));
    ASSERT_EQ(0, detection_->Enable(true));
    int decision =
        detection_->stream_has_voice() ? AudioFrame::kVadActive : AudioFrame::kVadPassive;
    const test::CaptureRun run = RunCapture(*module_, input, 16000, 1);

    void *bare = core.create();
    core.init(bare);
    core.set_mode(bare, 2);
    const size_t frame = 16 * frame_ms;
    const int blocks_per_frame = frame_ms / 10;
    for (size_t block = 0; block < run.activity.size(); ++block) {
      if ((block + 1) % blocks_per_frame == 0) {
        const size_t start = (block + 1) * 160 - frame;
        decision = core.process(bare, 16000, input.data() + start, frame) == 1
                       ? AudioFrame::kVadActive
                       : AudioFrame::kVadPassive;
      }
      EXPECT_EQ(decision, run.activity[block]) << "block " << block;
    }
    core.free(bare);
    EXPECT_GT(CountOf(run.activity, AudioFrame::kVadActive), 0);
    ASSERT_EQ(0, detection_->Enable(false));
  }
}

// At 32 kHz the detector is given the 160 low-band samples of each block; the block is split
// but its samples are not rewritten.
TEST_F(VoiceDetectionImplTest, WidebandBlocksAreDetectedOnTheLowBand) {
  ASSERT_EQ(0, module_->set_sample_rate_hz(32000));
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> talker = MakeSignal(test::Talker(3000), 32000, 1);
  const test::CaptureRun run = RunCapture(*module_, talker, 32000, 1);
  EXPECT_EQ(std::vector<int>(run.results.size(), 0), run.results);
  EXPECT_EQ(talker, run.output);
  EXPECT_GT(CountOf(run.activity, AudioFrame::kVadActive), 40);
}

TEST_F(VoiceDetectionImplTest, CallersDecisionReplacesTheDetectorForOneBlock) {
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> silence(480, 0);
  const test::CaptureRun run = RunCapture(*module_, silence, 16000, 1, [&](int block) {
    if (block == 1)
      detection_->set_stream_has_voice(true);
  });
  EXPECT_EQ(
      (std::vector<int>{AudioFrame::kVadPassive, AudioFrame::kVadUnknown, AudioFrame::kVadPassive}),
      run.activity);
  EXPECT_FALSE(detection_->stream_has_voice());
}

TEST_F(VoiceDetectionImplTest, StereoBlocksAreDetectedOnTheMixedChannels) {
  ASSERT_EQ(0, module_->set_num_channels(2, 2));
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> talker = MakeSignal(test::Talker(3000), 16000, 1);
  const std::vector<int16_t> silence(talker.size(), 0);
  const std::vector<int16_t> input = test::Interleave(silence, talker);
  const test::CaptureRun run = RunCapture(*module_, input, 16000, 2);
  EXPECT_EQ(input, run.output);
  EXPECT_GT(CountOf(run.activity, AudioFrame::kVadActive), 40);
}

// A block the caller decided starts a 20 ms frame again: the next frame is the two blocks after
// it, and the block between carries the caller's decision.
TEST_F(VoiceDetectionImplTest, CallersDecisionRestartsALongerFrame) {
  ASSERT_EQ(0, detection_->set_frame_size_ms(20));
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> talker = MakeSignal(test::Talker(3000), 16000, 0.04);
  const std::vector<int16_t> silence(160 * 4, 0);
  std::vector<int16_t> input(talker.begin(), talker.begin() + 320);
  input.insert(input.end(), silence.begin(), silence.end());
  const test::CaptureRun run = RunCapture(*module_, input, 16000, 1, [&](int block) {
    if (block == 1)
      detection_->set_stream_has_voice(true);
  });
  // Frames: block 0 alone (dropped), then blocks 2-3 and 4-5 of silence.
  EXPECT_EQ(
      (std::vector<int>{AudioFrame::kVadPassive, AudioFrame::kVadUnknown, AudioFrame::kVadActive,
                        AudioFrame::kVadPassive, AudioFrame::kVadPassive, AudioFrame::kVadPassive}),
      run.activity);
}

TEST_F(VoiceDetectionImplTest, CallersDecisionMayComeFromAnotherThread) {
  ASSERT_EQ(0, detection_->Enable(true));
  const std::vector<int16_t> talker = MakeSignal(test::Talker(3000), 16000, 0.5);
  std::thread caller([&] {
    for (int i = 0; i < 200; ++i)
      detection_->set_stream_has_voice(i % 2 == 0);
  });
  const test::CaptureRun run = RunCapture(*module_, talker, 16000, 1);
  caller.join();
  EXPECT_EQ(std::vector<int>(run.results.size(), 0), run.results);
}

} // namespace
} // namespace webrtc
