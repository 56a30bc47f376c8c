#include "audio/processing/audio_buffer.h"

#include <gtest/gtest.h>

#include "media/audio_frame.h"

namespace webrtc {
namespace {

AudioFrame Frame(int channels, int samples_per_channel) {
  AudioFrame frame;
  frame.num_channels_ = channels;
  frame.samples_per_channel_ = samples_per_channel;
  frame.sample_rate_hz_ = samples_per_channel * 100;
  frame.vad_activity_ = AudioFrame::kVadPassive;
  for (int i = 0; i < samples_per_channel; ++i)
    for (int ch = 0; ch < channels; ++ch)
      frame.data_[i * channels + ch] = static_cast<int16_t>(ch == 0 ? 100 + i : -100 - 3 * i);
  return frame;
}

TEST(AudioBufferTest, MonoFramesAreUsedInPlace) {
  AudioBuffer buffer(1, 160);
  AudioFrame frame = Frame(1, 160);
  buffer.DeinterleaveFrom(&frame);
  EXPECT_EQ(frame.data_, buffer.data(0));
  EXPECT_EQ(frame.data_, buffer.low_pass_split_data(0));
  EXPECT_EQ(nullptr, buffer.high_pass_split_data(0));
  EXPECT_EQ(AudioFrame::kVadPassive, buffer.activity());
  buffer.data(0)[3] = 7;
  buffer.set_activity(AudioFrame::kVadActive);
  buffer.InterleaveTo(&frame, true);
  EXPECT_EQ(7, frame.data_[3]);
  EXPECT_EQ(AudioFrame::kVadActive, frame.vad_activity_);
}

TEST(AudioBufferTest, StereoIsSplitByChannelMixedAndInterleavedBack) {
  AudioBuffer buffer(2, 160);
  AudioFrame frame = Frame(2, 160);
  buffer.DeinterleaveFrom(&frame);
  EXPECT_EQ(2, buffer.num_channels());
  EXPECT_EQ(105, buffer.data(0)[5]);
  EXPECT_EQ(-115, buffer.data(1)[5]);
  EXPECT_EQ((105 - 115) >> 1, buffer.mixed_low_pass_data()[5]);

  buffer.data(1)[5] = 9;
  buffer.InterleaveTo(&frame, false);
  EXPECT_EQ(-115, frame.data_[11]) << "unchanged data is not written";
  buffer.InterleaveTo(&frame, true);
  EXPECT_EQ(9, frame.data_[11]);

  AudioFrame again = Frame(2, 160);
  buffer.DeinterleaveFrom(&again);
  buffer.Mix();
  EXPECT_EQ(1, buffer.num_channels());
  buffer.InterleaveTo(&again, true);
  EXPECT_EQ((100 + -100) >> 1, again.data_[0]);
  EXPECT_EQ((105 - 115) >> 1, again.data_[5]);
}

TEST(AudioBufferTest, ThirtyTwoKilohertzBlocksHaveBandsAndAReference) {
  AudioBuffer buffer(1, 320);
  EXPECT_TRUE(buffer.is_split());
  EXPECT_EQ(160, buffer.samples_per_split_channel());
  AudioFrame frame = Frame(1, 320);
  buffer.DeinterleaveFrom(&frame);
  ASSERT_NE(nullptr, buffer.high_pass_split_data(0));
  EXPECT_NE(buffer.data(0), buffer.low_pass_split_data(0));
  EXPECT_EQ(nullptr, buffer.low_pass_reference(0));
  buffer.low_pass_split_data(0)[4] = 44;
  buffer.CopyLowPassToReference();
  ASSERT_NE(nullptr, buffer.low_pass_reference(0));
  EXPECT_EQ(44, buffer.low_pass_reference(0)[4]);
  buffer.DeinterleaveFrom(&frame);
  EXPECT_EQ(nullptr, buffer.low_pass_reference(0)) << "a new block has no reference yet";
}

} // namespace
} // namespace webrtc
