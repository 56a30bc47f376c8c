/*
 * Feeds constant-valued 10 ms blocks to the sending module and checks registration, refusal of bad
 * blocks, channel and rate conversion, redundancy and the loss-driven bit rate. Codecs are picked
 * by their row in the codec table, so a change in the table's order changes what these tests send.
 * Within a test the module keeps its state from step to step, so later expectations depend on the
 * calls before them.
 */
#include "audio/coding/audio_coding_module_impl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "audio/coding/audio_codec_table.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

// Returns a copy, so a test can spoil a field without changing the table. The row must exist, as
// the pointer is not checked.
CodecDescription RowCodec(int row) { return CodecRow(row)->codec; }

// Samples are interleaved, and `right` is ignored for mono. A 48 kHz stereo frame fills 2 * 480
// values.
AudioFrame ConstantFrame(int rate, int channels, int16_t left, int16_t right) {
  AudioFrame frame;
  frame.sample_rate_hz_ = rate;
  frame.num_channels_ = channels;
  frame.samples_per_channel_ = rate / 100;
  for (int i = 0; i < rate / 100; ++i) {
    frame.data_[channels * i] = left;
    if (channels == 2)
      frame.data_[2 * i + 1] = right;
  }
  return frame;
}

// `index` counts samples across channels, so in stereo 10 and 11 are the left and right of one
// instant. The cast restores the sign: bytes 0xFB 0x2E give 64302, which becomes -1234.
int16_t BigEndianSample(const std::vector<uint8_t> &payload, int index) {
  return static_cast<int16_t>((payload[2 * index] << 8) | payload[2 * index + 1]);
}

TEST(AudioCodingModuleTest, SendCodecRegistration) {
  std::unique_ptr<AudioCodingModule> module(AudioCodingModule::Create());
  EXPECT_EQ(-1, module->SendSampleRate());
  for (int row : {19, 20, 21, 22, 23})
    EXPECT_EQ(-1, module->SetSendCodec(RowCodec(row))) << "row " << row << " is never sent";
  // Each bad value goes on a fresh copy of the row, so one wrong field alone must cause the
  // refusal.
  CodecDescription codec = RowCodec(7);
  codec.pltype = 128;
  EXPECT_EQ(-1, module->SetSendCodec(codec)) << "payload type 128";
  codec = RowCodec(7);
  codec.pacsize = 100;
  EXPECT_EQ(-1, module->SetSendCodec(codec)) << "packet size the row does not allow";
  codec = RowCodec(7);
  codec.channels = 3;
  EXPECT_EQ(-1, module->SetSendCodec(codec));
  EXPECT_EQ(-1, module->SendSampleRate()) << "no failure registers a codec";
  EXPECT_EQ(-1, module->SetSendCodec(RowCodec(0))) << "iSAC is not built";
  // 240 samples at 8 kHz are 30 ms, while 15200 goes with the 20 ms frame accepted below; length
  // and rate are checked as a pair.
  codec = RowCodec(11);
  codec.rate = 15200;
  EXPECT_EQ(-1, module->SetSendCodec(codec)) << "iLBC 240 at 15200";
  EXPECT_EQ(-1, module->SendSampleRate()) << "no failure registers a codec";
  ASSERT_EQ(0, module->SetSendCodec(RowCodec(11)));
  EXPECT_EQ(8000, module->SendSampleRate());
  // The same row in the other frame length: its bit rate changes with it.
  codec = RowCodec(11);
  codec.pacsize = 160;
  codec.rate = 15200;
  EXPECT_EQ(0, module->SetSendCodec(codec)) << "iLBC in 20 ms frames";
  codec.pacsize = 480;
  codec.rate = 13300;
  EXPECT_EQ(0, module->SetSendCodec(codec)) << "iLBC back in 30 ms frames";

  ASSERT_EQ(0, module->SetSendCodec(RowCodec(15)));
  EXPECT_EQ(16000, module->SendSampleRate());
  codec = RowCodec(15);
  codec.rate = 600000;
  EXPECT_EQ(-1, module->SetSendCodec(codec)) << "Opus refuses the rate";
  codec.rate = 24000;
  EXPECT_EQ(0, module->SetSendCodec(codec)) << "same row, new rate";
  ASSERT_EQ(0, module->SetSendCodec(RowCodec(16)));
  EXPECT_EQ(32000, module->SendSampleRate());
  // A reset also drops the registered codec, so the sample rate reads -1 again.
  EXPECT_EQ(0, module->ResetSender());
  EXPECT_EQ(-1, module->SendSampleRate());
  // release() gives up ownership first, otherwise the unique_ptr would delete the module a second
  // time.
  AudioCodingModule::Destroy(module.release());
  AudioCodingModule::Destroy(nullptr);
}

TEST(AudioCodingModuleTest, BlocksOfTheWrongShapeAreRefused) {
  AudioCodingModuleImpl module;
  EncodedAudioFrame encoded;
  AudioFrame frame = ConstantFrame(16000, 1, 100, 0);
  EXPECT_EQ(-1, module.EncodeAudioBlock(frame, 0, encoded)) << "no send codec";
  ASSERT_EQ(0, module.SetSendCodec(RowCodec(2)));
  struct Case {
    int rate, channels, samples;
  };
  // The 44100, 44000 and 96000 rows have the right sample count for 10 ms, so it is the rate that
  // gets them refused; 159 is one sample short at a valid rate.
  const Case cases[] = {{44100, 1, 441}, {44000, 1, 440}, {16000, 1, 159},
                        {16000, 3, 160}, {0, 1, 0},       {96000, 1, 960}};
  for (const Case &c : cases) {
    AudioFrame bad = ConstantFrame(16000, 1, 100, 0);
    bad.sample_rate_hz_ = c.rate;
    bad.num_channels_ = c.channels;
    bad.samples_per_channel_ = c.samples;
    EXPECT_EQ(-1, module.EncodeAudioBlock(bad, 0, encoded)) << c.rate << "/" << c.samples;
  }
  // 160 samples of two bytes each; the refused blocks must leave the codec registered and usable.
  EXPECT_EQ(320, module.EncodeAudioBlock(frame, 0, encoded)) << "a good block still goes";
}

// A 48 kHz stereo block for a mono 16 kHz codec is averaged, resampled, and its timestamp steps
// by a third of the input's.
TEST(AudioCodingModuleTest, StereoFortyEightKilohertzToMonoSixteen) {
  AudioCodingModuleImpl module;
  ASSERT_EQ(0, module.SetSendCodec(RowCodec(2)));
  EncodedAudioFrame encoded;
  uint32_t previous = 0;
  for (int i = 0; i < 20; ++i) {
    const AudioFrame frame = ConstantFrame(48000, 2, 1000, 3001);
    ASSERT_EQ(320, module.EncodeAudioBlock(frame, 5000 + 480 * i, encoded)) << i;
    EXPECT_EQ(kAudioFrameSpeech, encoded.frame_type);
    EXPECT_EQ(107, encoded.payload_type);
    EXPECT_EQ(320u, encoded.payload_length);
    EXPECT_EQ(nullptr, encoded.fragmentation);
    // The output timestamp has its own starting point, so only differences between blocks are
    // checked: 480 input ticks become 160.
    if (i > 0) {
      EXPECT_EQ(160u, encoded.timestamp - previous) << i;
    }
    previous = encoded.timestamp;
  }
  // (1000 + 3001) >> 1, through the filters.
  EXPECT_NEAR(2000, BigEndianSample(encoded.payload, 100), 20);

  // Mono input for a stereo codec is duplicated.
  ASSERT_EQ(0, module.SetSendCodec(RowCodec(5)));
  // The same module now switches to a stereo codec. Input and codec rates match, so the value must
  // come through exactly, and 160 samples * 2 channels * 2 bytes make 640.
  const AudioFrame mono = ConstantFrame(16000, 1, -1234, 0);
  ASSERT_EQ(640, module.EncodeAudioBlock(mono, 0, encoded));
  EXPECT_EQ(-1234, BigEndianSample(encoded.payload, 10));
  EXPECT_EQ(-1234, BigEndianSample(encoded.payload, 11));
}

TEST(AudioCodingModuleTest, RedundancyCarriesThePreviousFrame) {
  AudioCodingModuleImpl module;
  ASSERT_EQ(0, module.SetSendCodec(RowCodec(7)));
  ASSERT_EQ(0, module.SetRedundancy(true, 0));
  EncodedAudioFrame encoded;
  // PCMU packs 20 ms: every second block gives a packet.
  auto feed = [&](int block) {
    // The level rises with the block number so that consecutive packets hold different bytes; the
    // timestamp moves 80 samples per 10 ms.
    const AudioFrame frame = ConstantFrame(8000, 1, static_cast<int16_t>(100 * block), 0);
    return module.EncodeAudioBlock(frame, 80 * block, encoded);
  };
  EXPECT_EQ(0, feed(0));
  // The return value counts the encoded bytes even though no packet is handed out yet, hence 160
  // here beside a payload length of 0.
  EXPECT_EQ(160, feed(1)) << "the first frame is only remembered";
  EXPECT_EQ(0u, encoded.payload_length);
  EXPECT_EQ(0, feed(2));
  ASSERT_EQ(320, feed(3));
  // The packet carries the redundancy type, while both fragments below keep PCMU's own type 0.
  EXPECT_EQ(127, encoded.payload_type);
  EXPECT_EQ(320u, encoded.payload_length);
  ASSERT_NE(nullptr, encoded.fragmentation);
  const RTPFragmentationHeader &fragments = *encoded.fragmentation;
  EXPECT_EQ(2, fragments.fragment_count);
  EXPECT_EQ(0u, fragments.offsets[0]);
  EXPECT_EQ(160u, fragments.lengths[0]);
  EXPECT_EQ(0, fragments.payload_types[0]);
  // The redundant block sits at the fixed offset kRedBufferBytes, not right behind the primary.
  // The payload vector must therefore reach 7680 + 160 bytes, although payload_length counts just
  // the 320 in use.
  EXPECT_EQ(7680u, fragments.offsets[1]);
  EXPECT_EQ(160u, fragments.lengths[1]);
  // The previous packet began two blocks of 80 samples earlier.
  EXPECT_EQ(160, fragments.time_diffs[1]);
  EXPECT_EQ(0, fragments.payload_types[1]);
  ASSERT_GE(encoded.payload.size(), 7680u + 160u);
  // The redundant block is the previous frame's bytes (quieter blocks 0 and 1).
  EXPECT_NE(encoded.payload[7680 + 100], encoded.payload[100]);

  // With redundancy off, the next full packet goes out at once, without waiting for a predecessor.
  ASSERT_EQ(0, module.SetRedundancy(false, 0));
  EXPECT_EQ(0, feed(4));
  EXPECT_EQ(160, feed(5));
  EXPECT_EQ(160u, encoded.payload_length);
  EXPECT_EQ(nullptr, encoded.fragmentation);
}

// Loss reports that keep the smoothed figure at 3 or more hold "opus-uwb" at 16 kbit/s; when
// they fall back the rate climbs by 4 kbit/s per step, more than 5 s apart.
TEST(AudioCodingModuleTest, UltraWidebandOpusFollowsLoss) {
  AudioCodingModuleImpl module;
  ASSERT_EQ(0, module.SetSendCodec(RowCodec(16)));
  uint32_t now = 1000;
  for (int i = 0; i < 5; ++i, now += 1000)
    module.OnLossReport(10, 0, now);
  EXPECT_EQ(16000, module.target_rate());
  EXPECT_TRUE(module.redundancy_enabled());
  struct Step {
    uint32_t advance_ms;
    int32_t target;
  };
  // The first report below 3 raises at once: no step was taken in the last 5 s.
  const Step steps[] = {{1000, 16000}, {1000, 20000}, {4000, 20000}, {1000, 20000}, {1, 24000},
                        {5001, 28000}, {5000, 28000}, {1, 32000},    {6000, 32000}};
  // The loop above leaves `now` at 6000. The rate first rises at 8000; 13000 is exactly 5 s later
  // and does not count, 13001 does. The same limit shows at 23002 and 23003, and the last step
  // finds the rate already at its 32000 ceiling.
  for (const Step &s : steps) {
    now += s.advance_ms;
    module.OnLossReport(0, 0, now);
    EXPECT_EQ(s.target, module.target_rate()) << "at " << now;
  }
  EXPECT_FALSE(module.redundancy_enabled());

  // Low-rate mode holds the rate at 16 kbit/s and ignores the reports.
  module.SetLowRateMode(true, now);
  EXPECT_EQ(16000, module.target_rate());
  // 20 s is well past the 5 s spacing, so the clock cannot be what holds the rate down here.
  module.OnLossReport(0, 0, now + 20000);
  EXPECT_EQ(16000, module.target_rate());
  module.SetLowRateMode(false, now);
  EXPECT_EQ(32000, module.target_rate());

  // Loss-driven mode jumps between the two rates.
  module.SetLossDrivenMode(true);
  // One heavy report is enough to drop the rate.
  module.OnLossReport(100, 0, now);
  EXPECT_EQ(16000, module.target_rate());
  // Several clean reports let the smoothed loss decay. They share one time, so the return to 32000
  // does not depend on the 5 s spacing.
  for (int i = 0; i < 6; ++i)
    module.OnLossReport(0, 0, now);
  EXPECT_EQ(32000, module.target_rate());
}

} // namespace
} // namespace webrtc
