/*
 * Exercises the Opus wrapper against the real library by encoding synthetic signals, decoding the
 * packets and simulating losses. The helpers own instances through a smart pointer and turn one
 * frame into one packet. Most of the decoder tests depend on call order, because each packet or
 * loss changes what the next loss gives.
 */
#include "audio/codecs/opus_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/speechish_test_support.h"

#include <opus/opus.h>

namespace webrtc {
namespace {

// Lets unique_ptr release an instance through Opus_Free. A failed creation leaves the pointer
// null, and unique_ptr then skips the deleter.
struct OpusDeleter {
  void operator()(OpusInst *inst) const { Opus_Free(inst); }
};
using Opus = std::unique_ptr<OpusInst, OpusDeleter>;

Opus Encoder(int rate, int channels = 1) {
  OpusInst *inst = nullptr;
  EXPECT_EQ(0, Opus_EncoderCreate(&inst, rate, channels, kOpusSpeech));
  return Opus(inst);
}

Opus Decoder(int rate, int channels = 1) {
  OpusInst *inst = nullptr;
  EXPECT_EQ(0, Opus_DecoderCreate(&inst, rate, channels));
  return Opus(inst);
}

std::vector<int16_t> Speechish(int rate, int count) {
  return test::Speechish(rate, count, 200, false);
}

std::vector<uint8_t> EncodeFrame(OpusInst *encoder, const int16_t *samples, int count) {
  std::vector<uint8_t> packet(1500);
  const int16_t bytes =
      Opus_Encode(encoder, samples, static_cast<int16_t>(count), 1500, packet.data());
  EXPECT_GT(bytes, 0);
  // Clamping keeps a -1 from turning into a huge unsigned size; the expectation above has already
  // recorded the failure.
  packet.resize(std::max<int16_t>(bytes, 0));
  return packet;
}

TEST(OpusInterfaceTest, CreationRefusesBadSettingsAndLeavesNothing) {
  struct Case {
    int rate;
    int channels;
    int application;
  };
  // In order: an application outside the enum, an unsupported rate, too many channels, two
  // channels at 32000 Hz, and no channel at all.
  const Case cases[] = {{48000, 1, 2}, {44100, 1, 0}, {48000, 3, 0}, {32000, 2, 0}, {16000, 0, 1}};
  for (const Case &c : cases) {
    // The marker address is never dereferenced; it only shows that a refused creation leaves
    // *instance alone.
    OpusInst *inst = reinterpret_cast<OpusInst *>(0x1);
    EXPECT_EQ(-1, Opus_EncoderCreate(&inst, c.rate, c.channels, c.application)) << c.rate;
    EXPECT_EQ(reinterpret_cast<OpusInst *>(0x1), inst);
  }
  OpusInst *inst = nullptr;
  EXPECT_EQ(-1, Opus_DecoderCreate(&inst, 11025, 1));
  EXPECT_EQ(-1, Opus_Free(nullptr));
}

TEST(OpusInterfaceTest, The32kModeResamplesBothWays) {
  Opus encoder = Encoder(32000);
  Opus decoder = Decoder(32000);
  const std::vector<int16_t> input = Speechish(32000, 640 * 10);
  std::vector<int16_t> output(kMaxDecodedSamples);
  // One encoder and one decoder run through all ten frames, so the resampler history carries over
  // from frame to frame. 640 samples are 20 ms at 32000 Hz.
  for (int frame = 0; frame < 10; ++frame) {
    const std::vector<uint8_t> packet = EncodeFrame(encoder.get(), input.data() + 640 * frame, 640);
    // The library coded 960 samples at 48000 Hz: a 20 ms packet.
    EXPECT_EQ(960, opus_packet_get_nb_samples(packet.data(), static_cast<opus_int32>(packet.size()),
                                              48000));
    EXPECT_EQ(640, Opus_DecodedSamples(decoder.get(), packet.data(),
                                       static_cast<int16_t>(packet.size())));
    int16_t speech_type = -1;
    EXPECT_EQ(640, Opus_Decode(decoder.get(), packet.data(), static_cast<int16_t>(packet.size()),
                               output.data(), &speech_type));
  }
  std::vector<uint8_t> packet(1500);
  // One sample above the limit of 2880 is refused before any resampling.
  EXPECT_EQ(-1, Opus_Encode(encoder.get(), input.data(), 2881, 1500, packet.data()));
}

TEST(OpusInterfaceTest, ComfortNoisePacketsReportSpeechType2) {
  Opus decoder = Decoder(48000);
  Opus encoder = Encoder(48000);
  const std::vector<int16_t> input = Speechish(48000, 960);
  const std::vector<uint8_t> speech = EncodeFrame(encoder.get(), input.data(), 960);
  // A one-byte packet would itself count as comfort noise and spoil the speech steps below.
  ASSERT_GT(speech.size(), 1u);
  std::vector<int16_t> output(kMaxDecodedSamples);
  int16_t speech_type = -1;
  ASSERT_GT(Opus_Decode(decoder.get(), speech.data(), static_cast<int16_t>(speech.size()),
                        output.data(), &speech_type),
            0);
  // A one-byte packet (a TOC byte of a 20 ms SILK frame) is comfort noise.
  const uint8_t comfort_noise = 0x08;
  struct Step {
    const uint8_t *payload;
    int16_t length;
    int16_t speech_type;
  };
  // The order matters: each loss must repeat the type of the packet before it, first 2 after the
  // noise and then 0 after the speech.
  const Step steps[] = {{&comfort_noise, 1, 2},
                        {nullptr, 0, 2},
                        {speech.data(), static_cast<int16_t>(speech.size()), 0},
                        {nullptr, 0, 0}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    // Reset so that a value left by the previous step cannot pass.
    speech_type = -1;
    // Zero is allowed because a loss after a CELT-only packet writes nothing.
    EXPECT_GE(
        Opus_Decode(decoder.get(), steps[i].payload, steps[i].length, output.data(), &speech_type),
        0)
        << "step " << i;
    EXPECT_EQ(steps[i].speech_type, speech_type) << "step " << i;
  }
}

TEST(OpusInterfaceTest, ConcealsAtMostEightFramesAfterAPacket) {
  Opus encoder = Encoder(16000);
  Opus decoder = Decoder(16000);
  std::vector<int16_t> output(kMaxDecodedSamples);
  // Nothing before the first packet.
  EXPECT_EQ(0, Opus_DecodePlc(decoder.get(), output.data(), 1));
  const std::vector<int16_t> input = Speechish(16000, 320);
  // The speech application codes speech at 16000 Hz with SILK, which the library conceals.
  const std::vector<uint8_t> packet = EncodeFrame(encoder.get(), input.data(), 320);
  int16_t speech_type;
  ASSERT_EQ(320, Opus_Decode(decoder.get(), packet.data(), static_cast<int16_t>(packet.size()),
                             output.data(), &speech_type));
  // Eight losses give a full frame of 320 samples and the ninth gives nothing. The size is asked
  // for before the decode, since the decode raises the count: ahead of loss 8 it stands at 7,
  // afterwards at 8.
  for (int loss = 1; loss <= 9; ++loss) {
    EXPECT_EQ(loss <= 8 ? 320 : 0, Opus_DecodedSamples(decoder.get(), nullptr, 0))
        << "loss " << loss;
    EXPECT_EQ(loss <= 8 ? 320 : 0,
              Opus_Decode(decoder.get(), nullptr, 0, output.data(), &speech_type))
        << "loss " << loss;
  }
  // A packet restarts the count; init puts it beyond the limit again.
  ASSERT_EQ(320, Opus_Decode(decoder.get(), packet.data(), static_cast<int16_t>(packet.size()),
                             output.data(), &speech_type));
  // Two frames in one call give 2 * 320 samples.
  EXPECT_EQ(640, Opus_DecodePlc(decoder.get(), output.data(), 2));
  EXPECT_EQ(0, Opus_DecoderInit(decoder.get()));
  EXPECT_EQ(0, Opus_DecodePlc(decoder.get(), output.data(), 1));
}

TEST(OpusInterfaceTest, RandomPayloadsGiveAudioOrMinusOne) {
  // The fixed seed gives the same payloads on every run.
  std::mt19937 random(2026);
  // 32000 Hz takes the resampling path and the other two the direct copy.
  for (int rate : {8000, 32000, 48000}) {
    Opus decoder = Decoder(rate);
    std::vector<uint8_t> payload(1500);
    std::vector<int16_t> output(kMaxDecodedSamples);
    for (int trial = 0; trial < 300; ++trial) {
      // Lengths run from 1 to 1500; zero is left out because it would mean a lost packet.
      const int length = static_cast<int>(random() % payload.size()) + 1;
      for (int i = 0; i < length; ++i) {
        payload[i] = static_cast<uint8_t>(random());
      }
      // Asked before decoding, as a caller sizing its buffer would do.
      const int16_t expected =
          Opus_DecodedSamples(decoder.get(), payload.data(), static_cast<int16_t>(length));
      int16_t speech_type;
      const int16_t decoded = Opus_Decode(
          decoder.get(), payload.data(), static_cast<int16_t>(length), output.data(), &speech_type);
      // The prediction reads only the framing, so a refused packet may still have a positive
      // prediction; the two must agree only when decoding succeeds.
      if (decoded >= 0) {
        EXPECT_EQ(expected, decoded) << rate << " trial " << trial;
      }
      // Also holds for -1, so it covers each outcome.
      EXPECT_LE(decoded, kMaxDecodedSamples);
    }
  }
}

TEST(OpusInterfaceTest, SettersReachTheLibrary) {
  Opus encoder = Encoder(48000);
  EXPECT_EQ(0, Opus_SetBitRate(encoder.get(), 20000));
  EXPECT_EQ(0, Opus_SetComplexity(encoder.get(), 5));
  EXPECT_EQ(0, Opus_SetPacketLossRate(encoder.get(), 10));
  // The library takes complexities from 0 to 10, so 11 shows that its error code reaches the
  // caller.
  EXPECT_NE(0, Opus_SetComplexity(encoder.get(), 11));
  EXPECT_EQ(-1, Opus_SetBitRate(nullptr, 20000));
}

} // namespace
} // namespace webrtc
