/*
 * Checks the frame's header and sample rules and the in-place operations, mostly at the edges
 * where the result changes. The limits follow from a buffer of 3840 samples: an update may fill
 * it, while a stereo conversion must end below it. The tables build fresh frames for each row, so
 * rows do not affect one another.
 */
#include "media/audio_frame.h"

#include <gtest/gtest.h>

#include "media/audio_frame_operations.h"

namespace webrtc {
namespace {

// The fill must follow UpdateFrame, which zeroes the samples of a size it accepts. The loop has no
// bound of its own, so samples_per_channel * channels must fit the buffer. The copy test relies on
// the id 7.
AudioFrame MakeFrame(int samples_per_channel, int channels, int16_t value, int vad = 2) {
  AudioFrame frame;
  frame.UpdateFrame(7, 0, samples_per_channel, 16000, 0, vad, channels);
  for (int i = 0; i < samples_per_channel * channels; ++i)
    frame.data_[i] = value;
  return frame;
}

TEST(AudioFrameTest, NewFrameHasItsInitialHeader) {
  AudioFrame frame;
  EXPECT_EQ(-1, frame.id_);
  EXPECT_EQ(0, frame.samples_per_channel_);
  EXPECT_EQ(0, frame.sample_rate_hz_);
  EXPECT_EQ(1, frame.num_channels_);
  EXPECT_EQ(AudioFrame::kVadUnknown, frame.vad_activity_);
}

TEST(AudioFrameTest, UpdateFrameAtTheCapacityLimit) {
  AudioFrame frame = MakeFrame(3840, 1, 5);
  frame.UpdateFrame(1, 0, 3840, 48000, 0, 1, 1);
  EXPECT_EQ(3840, frame.samples_per_channel_);
  EXPECT_EQ(0, frame.data_[0]);
  EXPECT_EQ(0, frame.data_[3839]);

  frame = MakeFrame(100, 1, 9);
  // One above the limit, the sample count drops to 0 but the id still changes.
  frame.UpdateFrame(2, 0, 3841, 48000, 0, 1, 1);
  EXPECT_EQ(0, frame.samples_per_channel_);
  EXPECT_EQ(9, frame.data_[0]) << "an oversize update keeps the old samples";
  EXPECT_EQ(2, frame.id_);

  // Stereo near the limit never writes past the buffer.
  frame.UpdateFrame(3, 0, 3000, 48000, 0, 1, 2);
  // The limit is per channel: 3000 is accepted although two channels make 6000 samples.
  EXPECT_EQ(3000, frame.samples_per_channel_);
}

TEST(AudioFrameTest, CopyFromItselfChangesNothing) {
  AudioFrame frame = MakeFrame(160, 1, 3);
  frame.CopyFrom(frame);
  EXPECT_EQ(160, frame.samples_per_channel_);
  EXPECT_EQ(3, frame.data_[159]);

  AudioFrame copy;
  copy.CopyFrom(frame);
  EXPECT_EQ(7, copy.id_);
  EXPECT_EQ(160, copy.samples_per_channel_);
  EXPECT_EQ(3, copy.data_[159]);
}

TEST(AudioFrameTest, AddShiftedCases) {
  // In the vad columns 0 is active, 1 passive and 2 unknown; active wins over passive from either
  // side, and unknown replaces passive.
  struct Case {
    const char *name;
    int target_samples, target_channels, target_value, target_vad;
    int source_samples, source_channels, source_value, source_vad;
    int shift;
    int expect_samples, expect_value, expect_vad;
  };
  // Only the source is shifted, before the sum: 100 + (-101 >> 1) = 100 - 51 = 49, and 30000 +
  // 15000 clips to 32767. A size mismatch leaves even the vad state alone.
  const Case cases[] = {
      {"empty target takes source unshifted", 0, 1, 0, 1, 80, 1, 1000, 1, 3, 80, 1000, 1},
      {"different sample count", 80, 1, 5, 1, 160, 1, 1000, 0, 0, 80, 5, 1},
      {"different channel count", 80, 1, 5, 1, 80, 2, 1000, 0, 0, 80, 5, 1},
      {"saturates shift 0", 80, 1, 30000, 1, 80, 1, 30000, 1, 0, 80, 32767, 1},
      {"saturates shift 1", 80, 1, 30000, 1, 80, 1, 30000, 1, 1, 80, 32767, 1},
      {"saturates negative", 80, 1, -30000, 1, 80, 1, -30000, 1, 0, 80, -32768, 1},
      {"shift halves", 80, 1, 100, 1, 80, 1, -101, 1, 1, 80, 49, 1},
      {"active into passive", 80, 1, 0, 1, 80, 1, 0, 0, 0, 80, 0, 0},
      {"unknown into passive", 80, 1, 0, 1, 80, 1, 0, 2, 0, 80, 0, 2},
      {"passive into passive", 80, 1, 0, 1, 80, 1, 0, 1, 0, 80, 0, 1},
      {"passive into active", 80, 1, 0, 0, 80, 1, 0, 1, 0, 80, 0, 0},
  };
  for (const Case &c : cases) {
    AudioFrame target = MakeFrame(c.target_samples, c.target_channels,
                                  static_cast<int16_t>(c.target_value), c.target_vad);
    if (c.target_samples == 0)
      target.data_[0] = 0;
    const AudioFrame source = MakeFrame(c.source_samples, c.source_channels,
                                        static_cast<int16_t>(c.source_value), c.source_vad);
    target.AddShifted(source, c.shift);
    EXPECT_EQ(c.expect_samples, target.samples_per_channel_) << c.name;
    // Sample 0 stands for the rest, as each frame repeats one value.
    EXPECT_EQ(c.expect_value, target.data_[0]) << c.name;
    EXPECT_EQ(c.expect_vad, target.vad_activity_) << c.name;
  }
}

TEST(AudioFrameOperationsTest, MonoToStereoAtTheLimit) {
  // Doubling 1920 gives exactly 3840, which is already refused; 1919 gives 3838 and passes.
  AudioFrame frame = MakeFrame(1920, 1, 4);
  EXPECT_EQ(-1, AudioFrameOperations::MonoToStereo(frame));
  EXPECT_EQ(1, frame.num_channels_);
  EXPECT_EQ(1920, frame.samples_per_channel_);

  frame = MakeFrame(1919, 1, 0);
  // A ramp exposes a source sample overwritten before it was read, which a constant fill would
  // hide. Index 11 holds sample 11 / 2 = 5.
  for (int i = 0; i < 1919; ++i)
    frame.data_[i] = static_cast<int16_t>(i);
  ASSERT_EQ(0, AudioFrameOperations::MonoToStereo(frame));
  EXPECT_EQ(2, frame.num_channels_);
  EXPECT_EQ(1919, frame.samples_per_channel_);
  EXPECT_EQ(1918, frame.data_[3836]);
  EXPECT_EQ(1918, frame.data_[3837]);
  EXPECT_EQ(5, frame.data_[11]);

  EXPECT_EQ(-1, AudioFrameOperations::MonoToStereo(frame)) << "already stereo";
}

TEST(AudioFrameOperationsTest, StereoToMonoPairs) {
  struct Case {
    int16_t left, right, mono;
  };
  // Each side is halved before the sum, so odd values lose their low bit: 32767 twice gives 2 *
  // 16383 = 32766.
  const Case cases[] = {{-1, -1, -2}, {1, 1, 0}, {32767, 32767, 32766}, {-32768, -32768, -32768}};
  for (const Case &c : cases) {
    AudioFrame frame = MakeFrame(2, 2, 0);
    // The second pair tests reads at 2 and 3 and the write at 1.
    frame.data_[0] = frame.data_[2] = c.left;
    frame.data_[1] = frame.data_[3] = c.right;
    ASSERT_EQ(0, AudioFrameOperations::StereoToMono(frame));
    EXPECT_EQ(c.mono, frame.data_[0]) << c.left << "," << c.right;
    EXPECT_EQ(c.mono, frame.data_[1]) << c.left << "," << c.right;
    EXPECT_EQ(1, frame.num_channels_);
  }
  AudioFrame mono = MakeFrame(10, 1, 0);
  EXPECT_EQ(-1, AudioFrameOperations::StereoToMono(mono));
}

TEST(AudioFrameOperationsTest, ScaleWithSaturationTruncatesAndClamps) {
  struct Case {
    float scale;
    int16_t in, out;
  };
  // Half of -3 is -1.5, which becomes -1 where rounding down would give -2.
  const Case cases[] = {{2.0f, 20000, 32767},
                        {2.0f, -20000, -32768},
                        {0.5f, -3, -1},
                        {0.5f, 3, 1},
                        {1.0f, -32768, -32768}};
  for (const Case &c : cases) {
    AudioFrame frame = MakeFrame(1, 1, c.in);
    EXPECT_EQ(0, AudioFrameOperations::ScaleWithSaturation(c.scale, frame));
    EXPECT_EQ(c.out, frame.data_[0]) << c.scale << " x " << c.in;
  }
}

TEST(AudioFrameOperationsTest, MuteClearsOnlyValidSamples) {
  AudioFrame frame = MakeFrame(4, 2, 9);
  // Four samples in two channels occupy indexes 0 to 7, so 8 is the first that Mute must leave.
  frame.data_[8] = 9;
  AudioFrameOperations::Mute(frame);
  EXPECT_EQ(0, frame.data_[7]);
  EXPECT_EQ(9, frame.data_[8]);
  EXPECT_EQ(4, frame.samples_per_channel_);
}

} // namespace
} // namespace webrtc
