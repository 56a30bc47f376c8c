/*
 * Exercises the module through its public calls with synthetic 10 ms blocks and real components,
 * comparing result codes, frame contents and stored settings. Most tests build a fresh module per
 * case, so a refused call can be checked against the defaults of 16 kHz and one channel. The
 * signal tests feed many blocks and look only at settled output, and the recording test parses the
 * written file again. Results are compared as plain numbers, such as -6 for a bad parameter.
 */
#include "audio/processing/audio_processing_impl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/processing/resampler.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

// Builds the implementation class directly because the tests also read members that the component
// side uses, such as split_sample_rate_hz() and was_stream_delay_set(). A failed initialisation is
// reported but does not stop the test.
std::unique_ptr<AudioProcessingImpl> MakeModule() {
  auto module = std::make_unique<AudioProcessingImpl>(Resampler::Create());
  EXPECT_EQ(0, module->Initialize());
  return module;
}

// A 10 ms block whose samples are `left` (and `right` for stereo).
AudioFrame Block(int rate, int channels, int16_t left, int16_t right = 0) {
  AudioFrame frame;
  frame.UpdateFrame(0, 0, rate / 100, rate, 0, AudioFrame::kVadUnknown, channels);
  for (int i = 0; i < rate / 100; ++i) {
    // Samples are interleaved: with two channels, left goes to the even positions and right to the
    // odd ones.
    frame.data_[i * channels] = left;
    if (channels == 2)
      frame.data_[i * 2 + 1] = right;
  }
  return frame;
}

TEST(AudioProcessingImplTest, CreateGivesAnInitialisedWidebandMonoModule) {
  // The id has no effect, so 7 is as good as another value.
  std::unique_ptr<AudioProcessing> module = AudioProcessing::Create(7);
  ASSERT_NE(nullptr, module);
  EXPECT_EQ(16000, module->sample_rate_hz());
  EXPECT_EQ(1, module->num_input_channels());
  EXPECT_EQ(1, module->num_reverse_channels());
  // A block is accepted straight away, which shows that Create() has already initialised the
  // module.
  AudioFrame frame = Block(16000, 1, 100);
  EXPECT_EQ(0, module->ProcessCaptureFrame(&frame));
  ASSERT_NE(nullptr, module->high_pass_filter());
  ASSERT_NE(nullptr, module->voice_effect());
}

TEST(AudioProcessingImplTest, SampleRateSetterKeepsTheOldRateOnRefusal) {
  struct Case {
    int rate;
    int result;
    int rate_after;
    int split_after;
  } cases[] = {{8000, 0, 8000, 8000},     {32000, 0, 32000, 16000},  {16000, 0, 16000, 16000},
               {44100, -6, 16000, 16000}, {48000, -6, 16000, 16000}, {0, -6, 16000, 16000},
               {-16000, -6, 16000, 16000}};
  // With a new module for each case, a refused rate must leave 16000 in both getters. For 32000
  // the split rate is half the full one.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    auto module = MakeModule();
    EXPECT_EQ(c.result, module->set_sample_rate_hz(c.rate));
    EXPECT_EQ(c.rate_after, module->sample_rate_hz());
    EXPECT_EQ(c.split_after, module->split_sample_rate_hz());
  }
}

TEST(AudioProcessingImplTest, ChannelSettersAcceptOnlyOneOrTwoAndNoUpmix) {
  struct Case {
    int input, output, result;
  } cases[] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, -6}, {0, 0, -6}, {3, 1, -6}, {2, -1, -6}};
  // The pair 2,-1 meets the rule that inputs are not fewer than outputs, so it proves that the
  // output count is also checked on its own; 3,1 does the same for the input.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.input << "," << c.output);
    auto module = MakeModule();
    EXPECT_EQ(c.result, module->set_num_channels(c.input, c.output));
    // After a refusal both counts must still be the default 1, so neither may be stored before the
    // pair is judged.
    EXPECT_EQ(c.result == 0 ? c.input : 1, module->num_input_channels());
    EXPECT_EQ(c.result == 0 ? c.output : 1, module->num_output_channels());
  }
  auto module = MakeModule();
  EXPECT_EQ(-6, module->set_num_reverse_channels(3));
  EXPECT_EQ(1, module->num_reverse_channels());
  EXPECT_EQ(0, module->set_num_reverse_channels(2));
  EXPECT_EQ(2, module->num_reverse_channels());
}

TEST(AudioProcessingImplTest, CapturedBlocksOfTheWrongShapeAreRefusedUntouched) {
  struct Case {
    int rate, channels, samples, result;
  } cases[] = {{8000, 1, 80, -7},
               {16000, 2, 160, -9},
               {16000, 1, 320, -8},
               {16000, 1, 0, -8},
               {32000, 1, 320, -7}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.channels << " " << c.samples);
    auto module = MakeModule();
    // The filter is enabled so that a block wrongly let through would be altered, and the sample
    // check below would notice.
    ASSERT_EQ(0, module->high_pass_filter()->Enable(true, false));
    // The block starts out valid and only its header fields are changed. The case of 32000 with
    // 320 samples is consistent in itself, yet is refused with -7 because the module runs at
    // 16000.
    AudioFrame frame = Block(16000, 1, 1000);
    frame.sample_rate_hz_ = c.rate;
    frame.num_channels_ = c.channels;
    frame.samples_per_channel_ = c.samples;
    EXPECT_EQ(c.result, module->ProcessCaptureFrame(&frame));
    EXPECT_EQ(1000, frame.data_[0]);
    EXPECT_EQ(c.channels, frame.num_channels_);
  }
  auto module = MakeModule();
  EXPECT_EQ(-5, module->ProcessCaptureFrame(nullptr));
  EXPECT_EQ(-5, module->AnalyzeFarEndFrame(nullptr));
}

TEST(AudioProcessingImplTest, StreamDelayIsOffsetAndHeldToZeroToFiveHundred) {
  struct Case {
    int offset, delay, result, stored;
  } cases[] = {{0, 100, 0, 100},       {0, -20, -13, 0},        {100, 450, -13, 500},
               {100, 400, 0, 500},     {-50, 40, -13, 0},       {0, 500, 0, 500},
               {0, INT_MAX, -13, 500}, {-100, INT_MIN, -13, 0}, {INT_MAX, INT_MAX, -13, 500}};
  // The stored value is offset plus delay held to 0..500: -50 and 40 give -10, so 0 is stored with
  // -13, while 100 and 400 land exactly on the limit without a warning. The INT_MAX and INT_MIN
  // cases need the sum to be formed without int overflow.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.delay);
    auto module = MakeModule();
    EXPECT_EQ(0, module->set_delay_offset_ms(c.offset));
    EXPECT_EQ(c.offset, module->delay_offset_ms());
    // Setting only the offset must not count as setting a delay.
    EXPECT_FALSE(module->was_stream_delay_set());
    EXPECT_EQ(c.result, module->set_stream_delay_ms(c.delay));
    EXPECT_EQ(c.stored, module->stream_delay_ms());
    // The mark is expected even in the clamped cases, because a value was stored.
    EXPECT_TRUE(module->was_stream_delay_set());
    AudioFrame frame = Block(16000, 1, 0);
    EXPECT_EQ(0, module->ProcessCaptureFrame(&frame));
    // A successfully processed block uses up the delay, so the next one needs a new call.
    EXPECT_FALSE(module->was_stream_delay_set());
  }
}

TEST(AudioProcessingImplTest, StereoCaptureIsMixedDownAndSamplesStayWithoutComponents) {
  auto module = MakeModule();
  ASSERT_EQ(0, module->set_num_channels(2, 1));
  // The odd sum tests the rounding of the mix: 1000 + 3001 is 4001, and half of that is expected
  // as 2000.
  AudioFrame stereo = Block(16000, 2, 1000, 3001);
  stereo.vad_activity_ = AudioFrame::kVadActive;
  ASSERT_EQ(0, module->ProcessCaptureFrame(&stereo));
  EXPECT_EQ(1, stereo.num_channels_);
  for (int i = 0; i < 160; ++i)
    ASSERT_EQ(2000, stereo.data_[i]) << i;
  // Voice detection is off, so the activity mark the caller set has to survive.
  EXPECT_EQ(AudioFrame::kVadActive, stereo.vad_activity_);

  for (int channels : {1, 2}) {
    auto plain = MakeModule();
    ASSERT_EQ(0, plain->set_num_channels(channels, channels));
    AudioFrame frame = Block(16000, channels, 1234, -77);
    // Processing works in place, so the original has to be copied before the call.
    const AudioFrame before = frame;
    ASSERT_EQ(0, plain->ProcessCaptureFrame(&frame));
    EXPECT_EQ(0, std::memcmp(before.data_, frame.data_, 320 * channels * sizeof(int16_t)));
  }
}

TEST(AudioProcessingImplTest, HighPassFilterRemovesDcOnTheCapturePath) {
  for (int rate : {8000, 16000}) {
    for (bool alternative : {false, true}) {
      SCOPED_TRACE(testing::Message() << rate << " alternative " << alternative);
      auto module = MakeModule();
      ASSERT_EQ(0, module->set_sample_rate_hz(rate));
      ASSERT_EQ(0, module->high_pass_filter()->Enable(true, alternative));
      AudioFrame frame;
      // One hundred blocks are one second of constant input at either rate, which gives the filter
      // time to settle. The frame is declared outside the loop because only the last block is
      // examined.
      for (int block = 0; block < 100; ++block) {
        frame = Block(rate, 1, 8000);
        ASSERT_EQ(0, module->ProcessCaptureFrame(&frame));
      }
      // An offset of 8000 has to shrink to at most 8, a thousandth of the input.
      for (int i = 0; i < rate / 100; ++i)
        ASSERT_LE(std::abs(frame.data_[i]), 8) << i;
    }
  }
}

TEST(AudioProcessingImplTest, BandSplitAndJoinKeepToneLevelsInBothBands) {
  // At 32 kHz the filter works on the low band: an offset goes, and tones in either band come
  // back at their level.
  for (double frequency : {1000.0, 5000.0, 12000.0}) {
    // With the split at 32 kHz each band covers 8 kHz, so 1000 and 5000 Hz lie in the low band and
    // 12000 Hz in the high one.
    SCOPED_TRACE(testing::Message() << frequency << " Hz");
    auto module = MakeModule();
    ASSERT_EQ(0, module->set_sample_rate_hz(32000));
    ASSERT_EQ(0, module->high_pass_filter()->Enable(true, false));
    double in_energy = 0, out_energy = 0;
    for (int block = 0; block < 50; ++block) {
      AudioFrame frame = Block(32000, 1, 0);
      for (int i = 0; i < 320; ++i) {
        // The phase runs on across blocks through block * 320 + i; restarting it in each block
        // could add jumps that are not part of the tone.
        const double tone = 10000 * std::sin(2 * M_PI * frequency * (block * 320 + i) / 32000.0);
        frame.data_[i] = static_cast<int16_t>(5000 + tone);
        // The first ten blocks are left out of both sums while the filters settle. Only the tone
        // is counted as input, so an offset that survived would raise the output energy and show
        // up in the ratio.
        in_energy += block >= 10 ? tone * tone : 0;
      }
      ASSERT_EQ(0, module->ProcessCaptureFrame(&frame));
      for (int i = 0; block >= 10 && i < 320; ++i)
        out_energy += double(frame.data_[i]) * frame.data_[i];
    }
    // Comparing energies makes the test independent of the delay added by splitting and joining.
    // Half a decibel allows the output energy to be about 12 percent above the input.
    EXPECT_NEAR(0, 10 * std::log10(out_energy / in_energy), 0.5);
  }
}

TEST(AudioProcessingImplTest, FailedBlockKeepsTheStereoFramesChannelsAndSamples) {
  // Echo cancellation without a stream delay refuses the block after the mix-down.
  auto module = MakeModule();
  // At this rate the block is also split into bands before the failure, so the error path is taken
  // with the most work already done on the buffer.
  ASSERT_EQ(0, module->set_sample_rate_hz(32000));
  ASSERT_EQ(0, module->set_num_channels(2, 1));
  ASSERT_EQ(0, module->echo_cancellation()->Enable(true));
  AudioFrame frame = Block(32000, 2, 500, 1500);
  // No delay was set, which gives -11. The frame must still be stereo with both original samples,
  // as the write-back was never reached.
  EXPECT_EQ(-11, module->ProcessCaptureFrame(&frame));
  EXPECT_EQ(2, frame.num_channels_);
  EXPECT_EQ(500, frame.data_[0]);
  EXPECT_EQ(1500, frame.data_[1]);
  ASSERT_EQ(0, module->echo_cancellation()->Enable(false));
  // The same frame can be offered again because it kept its shape. Now the mix succeeds: (500 +
  // 1500) / 2 = 1000.
  EXPECT_EQ(0, module->ProcessCaptureFrame(&frame));
  EXPECT_EQ(1, frame.num_channels_);
  EXPECT_EQ(1000, frame.data_[0]);
}

TEST(AudioProcessingImplTest, FarEndBlocksAreResampledFoldedAndChecked) {
  struct Case {
    int module_rate, reverse_channels, frame_rate, frame_channels, samples, result;
  } cases[] = {
      {16000, 1, 48000, 2, 480, 0},   {8000, 1, 48000, 2, 480, 0},   {16000, 2, 48000, 2, 480, 0},
      {32000, 1, 16000, 1, 160, 0},   {16000, 1, 16000, 1, 160, 0},  {16000, 2, 16000, 1, 160, -9},
      {16000, 1, 12345, 1, 123, -8},  {16000, 1, 48000, 1, 470, -8}, {16000, 1, 48000, 3, 480, -9},
      {16000, 1, 48000, 2, 2000, -8}, {16000, 1, 48000, 1, -480, -8}};
  // The mono block for two reverse channels fails with -9 since mono is not doubled, and three
  // channels give the same code before resampling is tried. Other bad input, such as 470 samples
  // or a negative count, does not yield 10 ms at the module's rate and ends as -8.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.module_rate << " " << c.frame_rate << "/"
                                    << c.frame_channels << " x" << c.samples);
    auto module = MakeModule();
    ASSERT_EQ(0, module->set_sample_rate_hz(c.module_rate));
    ASSERT_EQ(0, module->set_num_reverse_channels(c.reverse_channels));
    // The data is always a full 48 kHz stereo block; the case then overwrites the header fields,
    // so even odd shapes refer to filled memory.
    AudioFrame frame = Block(48000, 2, 3000, -3000);
    frame.sample_rate_hz_ = c.frame_rate;
    frame.num_channels_ = c.frame_channels;
    frame.samples_per_channel_ = c.samples;
    const AudioFrame before = frame;
    EXPECT_EQ(c.result, module->AnalyzeFarEndFrame(&frame));
    // The far-end frame belongs to the caller, so neither samples nor channel count may change,
    // whether the call succeeds or fails.
    EXPECT_EQ(0, std::memcmp(before.data_, frame.data_, sizeof(frame.data_)));
    EXPECT_EQ(c.frame_channels, frame.num_channels_);
  }
}

// The records of a debug file as (type, body size) in order.
std::vector<std::pair<uint32_t, uint32_t>> ReadRecords(const std::string &path) {
  // Each record is a little-endian length followed by a body that begins with a four-byte type.
  // The length covers the type but not itself, so a record takes 4 + length bytes in the file.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Builds the value from the highest byte down. The cast to uint8_t matters where char is signed:
  // a byte of 0x98 would otherwise be sign-extended and spoil the upper bits.
  auto le32 = [&](size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
      value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
  };
  std::vector<std::pair<uint32_t, uint32_t>> records;
  size_t at = 0;
  // Eight bytes must remain for the length and the type to be read.
  while (at + 8 <= bytes.size()) {
    const uint32_t length = le32(at);
    records.emplace_back(le32(at + 4), length);
    at += 4 + length;
  }
  // A cut-off record or stray bytes at the end would leave the position off the file size.
  EXPECT_EQ(at, bytes.size());
  return records;
}

TEST(AudioProcessingImplTest, DebugRecordingWritesStartRecordsBlocksAndSettings) {
  const std::string path = ::testing::TempDir() + "audio_processing_impl_test.dbg";
  auto module = MakeModule();
  EXPECT_EQ(-5, module->StartDebugRecording(nullptr));
  ASSERT_EQ(0, module->StartDebugRecording(path.c_str()));
  EXPECT_TRUE(module->debug_recording());
  AudioFrame frame = Block(16000, 1, 10);
  ASSERT_EQ(0, module->ProcessCaptureFrame(&frame));
  // Changing a setting while recording adds a record of its own: the 12-byte Configure between the
  // two blocks.
  ASSERT_EQ(0, module->high_pass_filter()->Enable(true, false));
  AudioFrame far_end = Block(16000, 1, 20);
  ASSERT_EQ(0, module->AnalyzeFarEndFrame(&far_end));
  // The rate change initialises the module again, which accounts for the second Init at the end of
  // the list.
  ASSERT_EQ(0, module->set_sample_rate_hz(8000));
  EXPECT_EQ(0, module->StopDebugRecording());
  EXPECT_FALSE(module->debug_recording());
  // Processed after the stop at the new rate; this block must leave no record.
  frame = Block(8000, 1, 10);
  ASSERT_EQ(0, module->ProcessCaptureFrame(&frame));

  using R = audioproc::DebugRecord;
  // The start's Configure holds one value per setting of the offered components (8 + 4 each).
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {R::kDeviceId, 8},   {R::kInit, 24},           {R::kConfigure, 64}, {R::kStream, 664},
      {R::kConfigure, 12}, {R::kReverseStream, 328}, {R::kInit, 24}};
  // The expected sizes follow from the blocks: 160 mono samples are 320 bytes, so the Stream
  // record holds 640 bytes of input and output, and the ReverseStream record 320, plus their fixed
  // fields.
  EXPECT_EQ(expected, ReadRecords(path));
}

TEST(AudioProcessingImplTest, UnwritableDebugPathGivesFileErrorAndNoRecording) {
  auto module = MakeModule();
  // The directory does not exist, so the file cannot be created.
  EXPECT_EQ(-10, module->StartDebugRecording("/nonexistent-dir/apm.dbg"));
  EXPECT_FALSE(module->debug_recording());
  AudioFrame frame = Block(16000, 1, 10);
  // A recording that could not start must not hinder normal processing.
  EXPECT_EQ(0, module->ProcessCaptureFrame(&frame));
}

} // namespace
} // namespace webrtc
