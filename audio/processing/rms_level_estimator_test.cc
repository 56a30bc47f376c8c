#include "audio/processing/rms_level_estimator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/audio_frame.h"

namespace webrtc {
namespace {

// One 10 ms frame of 16 kHz audio whose samples alternate between +amplitude and -amplitude.
AudioFrame SquareFrame(int amplitude, int channels) {
  AudioFrame frame;
  frame.samples_per_channel_ = 160;
  frame.sample_rate_hz_ = 16000;
  frame.num_channels_ = channels;
  for (int i = 0; i < 160; ++i)
    for (int c = 0; c < channels; ++c)
      frame.data_[i * channels + c] = static_cast<int16_t>(i % 2 ? -amplitude : amplitude);
  return frame;
}

TEST(RmsLevelEstimatorTest, LevelsOfSquareWaves) {
  struct Case {
    const char *name;
    int amplitude;
    int channels;
    int frames;
    int muted_frames;
    int expected_db;
    int expected_amplitude;
  };
  const Case cases[] = {
      {"nothing measured", 0, 1, 0, 0, 127, 0},
      {"silence", 0, 1, 3, 0, 127, 0},
      {"full scale mono", 32767, 1, 1, 0, 0, 32767},
      // 32768 · 10^(-20/20) ≈ 3277: 20 dB below the reference.
      {"-20 dBov mono", 3277, 1, 2, 0, 20, 3277},
      // Halved before squaring (+32767 to 16383, -32767 to -16384): 6 dB below mono.
      {"full scale stereo", 32767, 2, 1, 0, 6, 16384},
      {"-20 dBov stereo", 3277, 2, 1, 0, 26, 1639},
      // One loud frame and one muted one of equal length: half the energy per sample.
      {"mono with a muted frame", 32767, 1, 1, 1, 3, 23170},
      // A muted stereo frame counts 160 samples, not 320: (320 s²/4) / 480 → -7.8 dB.
      {"stereo with a muted frame", 32767, 2, 1, 1, 8, 13377},
      {"one sample of 1", 1, 1, 1, 0, 90, 1},
  };
  for (const Case &c : cases) {
    RmsLevelEstimator estimator;
    const AudioFrame frame = SquareFrame(c.amplitude, c.channels);
    for (int i = 0; i < c.frames; ++i)
      estimator.Process(frame);
    for (int i = 0; i < c.muted_frames; ++i)
      EXPECT_EQ(160, estimator.ProcessMuted(frame)) << c.name;
    EXPECT_EQ(c.expected_amplitude, estimator.RMSAmplitude()) << c.name;
    EXPECT_EQ(c.expected_amplitude, estimator.RMSAmplitude()) << c.name << ": amplitude kept";
    EXPECT_EQ(c.expected_db, estimator.RMS()) << c.name;
    EXPECT_EQ(127, estimator.RMS()) << c.name << ": the level restarts the sum";
    EXPECT_EQ(0, estimator.RMSAmplitude()) << c.name;
  }
}

TEST(RmsLevelEstimatorTest, ProcessAnswersTheEnergyAdded) {
  RmsLevelEstimator estimator;
  EXPECT_EQ(160u * 1000 * 1000, estimator.Process(SquareFrame(1000, 1)));
  // Stereo: 320 samples of 500².
  EXPECT_EQ(320u * 500 * 500, estimator.Process(SquareFrame(1000, 2)));
  // Halved by an arithmetic shift: +3 gives 1 and -3 gives -2.
  EXPECT_EQ(160u * 1 + 160u * 4, estimator.Process(SquareFrame(3, 2)));
  EXPECT_EQ(uint64_t{320} * 16384 * 16384, estimator.Process(SquareFrame(-32768, 2)));
  estimator.Reset();
  EXPECT_EQ(127, estimator.RMS());
}

} // namespace
} // namespace webrtc
