/*
 * Pins both G.711 laws to fixed codes and samples, then checks that codes survive a round trip,
 * that negative lengths are refused and that random payloads give the promised sample counts. The
 * last check also covers the big-endian 16-bit codec, whose payloads hold two bytes per sample.
 */
#include "audio/codecs/g711.h"
#include "audio/codecs/pcm16b.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace webrtc {
namespace {

struct EncodeCase {
  const char *name;
  int16_t sample;
  uint8_t alaw;
  uint8_t ulaw;
};

// A sample and its one's complement differ only in the code's top bit: 1000 gives 0xFA and 0xCE,
// and -1001, whose complement is 1000, gives 0x7A and 0x4E.
TEST(G711Test, EncodesTheLawsWithOnesComplementForNegatives) {
  const EncodeCase cases[] = {
      {"zero", 0, 0xD5, 0xFF},
      {"minus one", -1, 0x55, 0x7F},
      {"full positive", 32767, 0xAA, 0x80},
      {"full negative", -32768, 0x2A, 0x00},
      {"small positive", 100, 0xD3, 0xF2},
      // One's complement: -100 codes as -99 would by magnitude (a magnitude coder gives 0x72).
      {"small negative", -100, 0x53, 0x73},
      {"mid positive", 1000, 0xFA, 0xCE},
      {"mid negative", -1001, 0x7A, 0x4E},
  };
  for (const auto &c : cases) {
    uint8_t alaw = 0, ulaw = 0;
    EXPECT_EQ(1, G711_EncodeA(&c.sample, 1, &alaw)) << c.name;
    EXPECT_EQ(1, G711_EncodeU(&c.sample, 1, &ulaw)) << c.name;
    EXPECT_EQ(c.alaw, alaw) << c.name;
    EXPECT_EQ(c.ulaw, ulaw) << c.name;
  }
}

struct DecodeCase {
  const char *name;
  bool alaw;
  uint8_t code;
  int16_t sample;
};

// The largest results stay below 32767 because a code decodes to the middle of its step: 504 << 6
// = 32256 for A-law, and (252 << 7) - 132 = 32124 for mu-law.
TEST(G711Test, DecodesTheLaws) {
  const DecodeCase cases[] = {
      {"A-law smallest positive", true, 0xD5, 8},
      {"A-law smallest negative", true, 0x55, -8},
      {"A-law largest", true, 0xAA, 32256},
      {"A-law most negative", true, 0x2A, -32256},
      {"mu-law zero", false, 0xFF, 0},
      {"mu-law negative zero", false, 0x7F, 0},
      {"mu-law largest", false, 0x80, 32124},
      {"mu-law most negative", false, 0x00, -32124},
  };
  for (const auto &c : cases) {
    // Neither starting value is an expected result, so a decoder that returned 1 without writing
    // its outputs would fail.
    int16_t sample = 1234;
    int16_t speech_type = 0;
    int16_t count = c.alaw ? G711_DecodeA(nullptr, &c.code, 1, &sample, &speech_type)
                           : G711_DecodeU(nullptr, &c.code, 1, &sample, &speech_type);
    EXPECT_EQ(1, count) << c.name;
    EXPECT_EQ(c.sample, sample) << c.name;
    EXPECT_EQ(1, speech_type) << c.name;
  }
}

// Holds because a decoded value lies inside the step it came from, so encoding finds the same
// segment and mantissa. A changed rounding offset or bias on one side alone would break it.
TEST(G711Test, EveryCodeSurvivesDecodeAndEncode) {
  for (int code = 0; code < 256; ++code) {
    const uint8_t byte = static_cast<uint8_t>(code);
    int16_t sample;
    int16_t speech_type;
    uint8_t again;
    G711_DecodeA(nullptr, &byte, 1, &sample, &speech_type);
    G711_EncodeA(&sample, 1, &again);
    EXPECT_EQ(byte, again) << "A-law code " << code;
    G711_DecodeU(nullptr, &byte, 1, &sample, &speech_type);
    G711_EncodeU(&sample, 1, &again);
    // 0x7F (negative zero) decodes to 0, which codes as 0xFF.
    EXPECT_EQ(code == 0x7F ? 0xFF : byte, again) << "mu-law code " << code;
  }
}

TEST(G711Test, NegativeCountsAreRefusedAndWriteNothing) {
  // The last value is what a length of 32769 becomes once it is squeezed into int16_t: -32767.
  const int16_t counts[] = {-1, INT16_MIN, static_cast<int16_t>(0x8001)};
  for (int16_t count : counts) {
    int16_t samples[4] = {1, 2, 3, 4};
    uint8_t codes[4] = {7, 7, 7, 7};
    int16_t speech_type = 9;
    EXPECT_EQ(-1, G711_EncodeA(samples, count, codes)) << count;
    EXPECT_EQ(-1, G711_EncodeU(samples, count, codes)) << count;
    EXPECT_EQ(-1, G711_DecodeA(nullptr, codes, count, samples, &speech_type)) << count;
    EXPECT_EQ(-1, G711_DecodeU(nullptr, codes, count, samples, &speech_type)) << count;
    EXPECT_EQ(-1, G711_DecodedSamples(nullptr, codes, count)) << count;
    // The first code and the first sample still hold their starting values, which shows that none
    // of the refused calls began its loop.
    EXPECT_EQ(7, codes[0]) << count;
    EXPECT_EQ(1, samples[0]) << count;
  }
}

TEST(G711Test, DecodedSamplesIsOnePerByte) {
  const uint8_t payload[3] = {0};
  EXPECT_EQ(0, G711_DecodedSamples(nullptr, payload, 0));
  EXPECT_EQ(3, G711_DecodedSamples(nullptr, payload, 3));
  // The array holds three bytes, so this call also relies on the query working from the length
  // alone without touching the payload.
  EXPECT_EQ(32767, G711_DecodedSamples(nullptr, payload, 32767));
}

// Payloads from the network: random bytes of every length decode to exactly one sample per
// byte (two bytes per L16 sample) into a buffer of exactly that size.
TEST(G711Test, RandomPayloadsOfEveryLengthFillExactlyTheirRoom) {
  std::mt19937 random(711);
  for (int length = 0; length <= 400; ++length) {
    std::vector<uint8_t> payload(length);
    for (auto &byte : payload) {
      byte = static_cast<uint8_t>(random());
    }
    int16_t speech_type = 0;
    // At least one element is reserved so that data() points to real storage when the length is 0.
    std::vector<int16_t> samples(std::max(length, 1));
    EXPECT_EQ(length, G711_DecodeA(nullptr, payload.data(), static_cast<int16_t>(length),
                                   samples.data(), &speech_type));
    EXPECT_EQ(length, G711_DecodeU(nullptr, payload.data(), static_cast<int16_t>(length),
                                   samples.data(), &speech_type));
    // Odd lengths are included: 5 bytes must count and decode as 2 samples, with the last byte
    // left over.
    std::vector<int16_t> linear(std::max(length / 2, 1));
    EXPECT_EQ(length / 2,
              Pcm16b_DecodedSamples(nullptr, payload.data(), static_cast<int16_t>(length)));
    EXPECT_EQ(length / 2, Pcm16b_Decode(nullptr, payload.data(), static_cast<int16_t>(length),
                                        linear.data(), &speech_type));
  }
}

} // namespace
} // namespace webrtc
