/*
 * Drives the Speex wrapper through real encode and decode round trips, concealment, the packet
 * size limit and random payloads. MakeEncoder and MakeDecoder return initialised instances in
 * owning pointers that free them with the matching call, and EncodePackets turns a signal into
 * packets of a chosen number of frames. The checks compare sample counts, bit rate and energy, not
 * exact samples, since the codec is lossy.
 */
#include "audio/codecs/speex_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/speechish_test_support.h"

namespace webrtc {
namespace {

struct EncoderDeleter {
  void operator()(SpeexInst *inst) const { Speex_FreeEnc(inst); }
};
struct DecoderDeleter {
  void operator()(SpeexInst *inst) const { Speex_FreeDec(inst); }
};
using Encoder = std::unique_ptr<SpeexInst, EncoderDeleter>;
using Decoder = std::unique_ptr<SpeexInst, DecoderDeleter>;

// Variable bit rate and voice activity detection are off, so the bit rate a test asks for governs
// the packet sizes.
Encoder MakeEncoder(int rate) {
  SpeexInst *inst = nullptr;
  EXPECT_EQ(0, Speex_CreateEnc(&inst, rate));
  EXPECT_EQ(0, Speex_EncoderInit(inst, 0, 3, 0));
  return Encoder(inst);
}

Decoder MakeDecoder(int rate) {
  SpeexInst *inst = nullptr;
  EXPECT_EQ(0, Speex_CreateDec(&inst, rate, 1));
  EXPECT_EQ(0, Speex_DecoderInit(inst));
  return Decoder(inst);
}

std::vector<int16_t> Speechish(int rate, int count) {
  return test::Speechish(rate, count, 170, true);
}

// Packets of `frames` frames each over the signal.
std::vector<std::vector<uint8_t>> EncodePackets(SpeexInst *encoder, const std::vector<int16_t> &in,
                                                int frame_size, int frames, int bit_rate) {
  std::vector<std::vector<uint8_t>> packets;
  // Samples at the end that do not fill a whole packet are left out.
  for (size_t start = 0; start + frames * frame_size <= in.size(); start += frames * frame_size) {
    for (int f = 0; f < frames; ++f) {
      EXPECT_GE(Speex_Encode(encoder, in.data() + start + f * frame_size, bit_rate), 0);
    }
    std::vector<uint8_t> packet(kSpeexMaxPacketBytes);
    const int16_t bytes = Speex_GetBitstream(encoder, packet.data());
    EXPECT_GT(bytes, 0);
    EXPECT_LE(bytes, kSpeexMaxPacketBytes);
    // A failed call returns -1, which would turn into a huge size; the floor of 0 lets the test go
    // on to report the failure.
    packet.resize(std::max<int16_t>(bytes, 0));
    packets.push_back(packet);
  }
  return packets;
}

TEST(SpeexInterfaceTest, CreationTakesTheThreeModesOnly) {
  for (int rate : {8000, 16000, 32000}) {
    Encoder encoder = MakeEncoder(rate);
    Decoder decoder = MakeDecoder(rate);
    EXPECT_NE(nullptr, encoder) << rate;
    EXPECT_NE(nullptr, decoder) << rate;
  }
  // 11025 Hz has no Speex mode, so both create calls must refuse it.
  SpeexInst *inst = nullptr;
  EXPECT_EQ(-1, Speex_CreateEnc(&inst, 11025));
  EXPECT_EQ(-1, Speex_CreateDec(&inst, 11025, 1));
  EXPECT_EQ(-1, Speex_FreeEnc(nullptr));
  EXPECT_EQ(-1, Speex_DecoderInit(nullptr));
}

TEST(SpeexInterfaceTest, MultiFramePacketsCarryAndDecodeEveryFrame) {
  struct Case {
    int rate;
    int frame_size;
    int frames;
    int bit_rate;
  };
  // Every frame size is 20 ms at its rate, for example 160 samples at 8000 Hz.
  const Case cases[] = {{8000, 160, 1, 11000},  {8000, 160, 2, 11000},  {8000, 160, 3, 11000},
                        {16000, 320, 1, 22000}, {16000, 320, 2, 22000}, {16000, 320, 3, 22000},
                        {32000, 640, 2, 28000}};
  for (const Case &c : cases) {
    Encoder encoder = MakeEncoder(c.rate);
    Decoder decoder = MakeDecoder(c.rate);
    // Thirty frames divide evenly by 1, 2 and 3, so no input is left over and the output is as
    // long as the input.
    const std::vector<int16_t> input = Speechish(c.rate, c.frame_size * 30);
    const auto packets = EncodePackets(encoder.get(), input, c.frame_size, c.frames, c.bit_rate);
    ASSERT_EQ(30u / c.frames, packets.size());
    std::vector<int16_t> output;
    for (const auto &packet : packets) {
      std::vector<int16_t> samples(kMaxDecodedSamples);
      int16_t speech_type = 0;
      const int16_t length = static_cast<int16_t>(packet.size());
      // The count must be right before decoding, since a caller sizes its buffer by it.
      EXPECT_EQ(c.frames * c.frame_size,
                Speex_DecodedSamples(decoder.get(), packet.data(), length));
      ASSERT_EQ(c.frames * c.frame_size,
                Speex_Decode(decoder.get(), packet.data(), length, samples.data(), &speech_type))
          << c.rate << " Hz, " << c.frames << " frames";
      EXPECT_EQ(1, speech_type);
      output.insert(output.end(), samples.begin(), samples.begin() + c.frames * c.frame_size);
    }
    // The stream runs at about the bit rate asked for, not at the highest quality.
    size_t bytes = 0;
    for (const auto &packet : packets) {
      bytes += packet.size();
    }
    const double seconds = double(input.size()) / c.rate;
    // For 8000 Hz the 30 frames last 0.6 s, so at 11000 bit/s with a fifth of slack the packets
    // must stay under 990 bytes in total.
    EXPECT_LT(bytes * 8 / seconds, c.bit_rate * 1.2) << c.rate << " Hz, " << c.frames << " frames";
    // Decoded audio carries the signal's energy (a single-frame payload would leave gaps).
    double energy_in = 0, energy_out = 0;
    // The first three frames are skipped while the codec settles. Only total energies are
    // compared, so the codec's delay does not matter.
    for (size_t n = c.frame_size * 3; n < output.size(); ++n) {
      energy_in += double(input[n]) * input[n];
      energy_out += double(output[n]) * output[n];
    }
    EXPECT_GT(energy_out, energy_in * 0.3) << c.rate << " Hz, " << c.frames << " frames";
  }
}

// The decoder has not decoded anything yet, so concealment must also work from a fresh state. Two
// narrow-band frames are 2 * 160 = 320 samples.
TEST(SpeexInterfaceTest, ConcealmentWritesTheFramesAskedFor) {
  Decoder narrow = MakeDecoder(8000);
  std::vector<int16_t> samples(kMaxConcealedSamples);
  EXPECT_EQ(320, Speex_DecodePlc(narrow.get(), samples.data(), 2));
  EXPECT_EQ(0, Speex_DecodePlc(narrow.get(), samples.data(), 0));
  // Bounded by the conceal limit.
  EXPECT_EQ(36 * 160, Speex_DecodePlc(narrow.get(), samples.data(), 100));
}

TEST(SpeexInterfaceTest, PacketsNeverExceed320Bytes) {
  Encoder encoder = MakeEncoder(32000);
  const std::vector<int16_t> input = Speechish(32000, 640 * 6);
  int refused = 0;
  for (int f = 0; f < 6; ++f) {
    // A bit rate of 0 keeps quality 10, whose large frames fill the packet before all six are in.
    refused += Speex_Encode(encoder.get(), input.data() + 640 * f, 0) == -1;
  }
  EXPECT_GT(refused, 0);
  // The buffer is longer than the limit and filled with a pattern, so a write past byte 319 would
  // show at index 320.
  std::vector<uint8_t> packet(400, 0xEE);
  const int16_t bytes = Speex_GetBitstream(encoder.get(), packet.data());
  EXPECT_GT(bytes, 0);
  EXPECT_LE(bytes, kSpeexMaxPacketBytes);
  EXPECT_EQ(0xEE, packet[kSpeexMaxPacketBytes]);
}

TEST(SpeexInterfaceTest, RandomPayloadsGiveAudioOrMinusOne) {
  // The fixed seed makes a failing trial repeatable.
  std::mt19937 random(5574);
  for (int rate : {8000, 16000, 32000}) {
    Decoder decoder = MakeDecoder(rate);
    std::vector<uint8_t> payload(400);
    std::vector<int16_t> samples(kMaxDecodedSamples);
    for (int trial = 0; trial < 500; ++trial) {
      // Lengths run from 0 to 399, so the empty payload and ones beyond the largest packet are
      // both possible.
      const int length = static_cast<int>(random() % payload.size());
      for (int i = 0; i < length; ++i) {
        payload[i] = static_cast<uint8_t>(random());
      }
      int16_t speech_type;
      const int16_t expected =
          Speex_DecodedSamples(decoder.get(), payload.data(), static_cast<int16_t>(length));
      const int16_t decoded =
          Speex_Decode(decoder.get(), payload.data(), static_cast<int16_t>(length), samples.data(),
                       &speech_type);
      // The headers may count well and the library still reject a frame, so -1 is allowed beside
      // the announced count. The same decoder goes on to the next trial either way.
      EXPECT_TRUE(decoded == -1 || decoded == expected) << rate << " trial " << trial;
      EXPECT_LE(decoded, kMaxDecodedSamples);
    }
  }
}

} // namespace
} // namespace webrtc
