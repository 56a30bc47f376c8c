/*
 * Feeds the meter synthetic 10 ms frames whose single non-zero sample sets the peak, then checks
 * what it publishes. Levels appear after eleven frames, so the loops run in elevens. The meters
 * here have no RMS estimator, and each test starts with a fresh one.
 */
#include "audio/voice_engine/audio_level.h"

#include <gtest/gtest.h>

#include "media/audio_frame.h"

namespace webrtc {
namespace voe {
namespace {

// Puts the peak in the last interleaved sample, so a search that stopped early or ignored the
// second channel would miss it.
AudioFrame FrameWithPeak(int16_t peak, int channels = 1) {
  AudioFrame frame;
  frame.UpdateFrame(0, 0, 160, 16000, 0, 2, channels);
  frame.data_[160 * channels - 1] = peak;
  return frame;
}

TEST(AudioLevelTest, UpdatesOnTheEleventhFrameAndCarriesADecayedPeak) {
  AudioLevel level;
  for (int i = 0; i < 10; ++i)
    level.ComputeLevel(FrameWithPeak(5000));
  EXPECT_EQ(0, level.Level()) << "no update before the eleventh frame";
  level.ComputeLevel(FrameWithPeak(3000));
  EXPECT_EQ(4, level.Level());
  EXPECT_EQ(5000, level.LevelFullRange());
  // 53000 / 11 truncates to 4818; the duration below is eleven frames of 160 * 1000 / 16000 = 10
  // ms.
  EXPECT_EQ((10 * 5000 + 3000) / 11, level.PeakAverage());
  EXPECT_EQ(110, level.Duration());

  // The next period starts from 1250, above a quieter signal.
  for (int i = 0; i < 11; ++i)
    level.ComputeLevel(FrameWithPeak(100));
  EXPECT_EQ(1250, level.LevelFullRange());
  EXPECT_EQ(1, level.Level());
  EXPECT_EQ((10 * 5000 + 3000) / 11, level.PeakAverage()) << "the peak average only rises";
}

TEST(AudioLevelTest, LevelTableAtItsEdges) {
  struct Case {
    int16_t peak;
    uint8_t level;
  };
  // 21999 / 1000 picks entry 21, level 8, and 22000 picks entry 22, the first level 9. The pair
  // 250 and 251 straddles the lift to entry 1.
  const Case cases[] = {{250, 0},   {251, 1},   {999, 1},   {4999, 4},
                        {21999, 8}, {22000, 9}, {32767, 9}, {-32768, 9}};
  for (const Case &c : cases) {
    AudioLevel level;
    for (int i = 0; i < 11; ++i)
      level.ComputeLevel(FrameWithPeak(c.peak, 2));
    EXPECT_EQ(c.level, level.Level()) << "peak " << c.peak;
  }
}

TEST(AudioLevelTest, ClearAndAFrameWithoutRate) {
  AudioLevel level;
  for (int i = 0; i < 11; ++i)
    level.ComputeLevel(FrameWithPeak(9000));
  level.Clear();
  EXPECT_EQ(0, level.Level());
  EXPECT_EQ(0, level.Duration());
  EXPECT_EQ(0, level.RmsLevel()) << "no estimator";

  AudioFrame no_rate = FrameWithPeak(100);
  no_rate.sample_rate_hz_ = 0;
  level.ComputeLevel(no_rate);
  EXPECT_EQ(0, level.Duration());
}

} // namespace
} // namespace voe
} // namespace webrtc
