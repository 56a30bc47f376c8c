/*
 * Tests the L16 coder through tables of samples and their bytes, and the comfort-noise instances
 * through their create, init and free calls. The noise tests read the instance fields directly and
 * generate no noise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/codecs/cng.h"
#include "audio/codecs/pcm16b.h"

namespace webrtc {
namespace {

TEST(Pcm16bTest, EncodesHighByteFirst) {
  struct Case {
    int16_t sample;
    uint8_t high, low;
  };
  const Case cases[] = {{0x1234, 0x12, 0x34},
                        {-2, 0xFF, 0xFE},
                        {INT16_MIN, 0x80, 0x00},
                        {INT16_MAX, 0x7F, 0xFF},
                        {0, 0, 0}};
  for (const auto &c : cases) {
    // The filler differs from every expected byte, so a byte left unwritten fails the comparison.
    uint8_t bytes[2] = {0xAA, 0xAA};
    EXPECT_EQ(2, Pcm16b_Encode(&c.sample, 1, bytes)) << c.sample;
    EXPECT_EQ(c.high, bytes[0]) << c.sample;
    EXPECT_EQ(c.low, bytes[1]) << c.sample;
  }
}

TEST(Pcm16bTest, DecodesWholeSamplesAndIgnoresAnOddByte) {
  struct Case {
    const char *name;
    std::vector<uint8_t> payload;
    std::vector<int16_t> samples;
  };
  const Case cases[] = {
      {"odd last byte", {0x80, 0x00, 0x01}, {-32768}},
      {"two samples", {0x12, 0x34, 0xFF, 0xFE}, {0x1234, -2}},
      {"one byte only", {0x7F}, {}},
      {"empty", {}, {}},
  };
  // The expected sample count must come back from both Pcm16b_Decode and Pcm16b_DecodedSamples,
  // since a caller may size its buffer with the second before calling the first.
  for (const auto &c : cases) {
    int16_t out[4] = {0};
    int16_t speech_type = 0;
    int16_t length = static_cast<int16_t>(c.payload.size());
    EXPECT_EQ(static_cast<int16_t>(c.samples.size()),
              Pcm16b_Decode(nullptr, c.payload.data(), length, out, &speech_type))
        << c.name;
    EXPECT_EQ(static_cast<int16_t>(c.samples.size()),
              Pcm16b_DecodedSamples(nullptr, c.payload.data(), length))
        << c.name;
    EXPECT_EQ(c.samples, std::vector<int16_t>(out, out + c.samples.size())) << c.name;
    EXPECT_EQ(1, speech_type) << c.name;
  }
}

TEST(Pcm16bTest, RefusesCountsOutsideTheResult) {
  int16_t sample = 0;
  uint8_t bytes[2];
  EXPECT_EQ(-1, Pcm16b_Encode(&sample, -1, bytes));
  EXPECT_EQ(-1, Pcm16b_Encode(&sample, 16384, bytes)); // 32768 bytes do not fit an int16
  int16_t speech_type;
  EXPECT_EQ(-1, Pcm16b_Decode(nullptr, bytes, -2, &sample, &speech_type));
  EXPECT_EQ(-1, Pcm16b_DecodedSamples(nullptr, bytes, -2));
}

TEST(CngTest, DecoderInitSetsSeedOrderAndFlagOnly) {
  CngDecInst *decoder = nullptr;
  ASSERT_EQ(0, Cng_CreateDec(&decoder));
  ASSERT_NE(nullptr, decoder);
  EXPECT_EQ(0, decoder->error_code);
  EXPECT_EQ(0, decoder->initialised);
  // Fills the whole instance with a non-zero pattern, so that a field Cng_InitDec leaves alone
  // shows up in the comparison below.
  std::memset(decoder, 0x5A, sizeof(*decoder));
  EXPECT_EQ(0, Cng_InitDec(decoder));

  CngDecInst expected;
  // memcmp also compares padding bytes, so the expected instance is cleared as raw memory before
  // its three fields are set. The test therefore demands that init zeroes everything else, the
  // error code included.
  std::memset(&expected, 0, sizeof(expected));
  expected.seed = 7777;
  expected.lpc_order = 5;
  expected.initialised = 1;
  EXPECT_EQ(0, std::memcmp(&expected, decoder, sizeof(expected)));
  Cng_FreeDec(decoder);
}

TEST(CngTest, EncoderStartsWithClearErrorAndFlag) {
  CngEncInst *encoder = nullptr;
  ASSERT_EQ(0, Cng_CreateEnc(&encoder));
  ASSERT_NE(nullptr, encoder);
  EXPECT_EQ(0, encoder->error_code);
  EXPECT_EQ(0, encoder->initialised);
  Cng_FreeEnc(encoder);
  // A null argument yields -1 from create and init, while free accepts it silently.
  EXPECT_EQ(-1, Cng_CreateEnc(nullptr));
  EXPECT_EQ(-1, Cng_InitDec(nullptr));
  Cng_FreeDec(nullptr);
}

} // namespace
} // namespace webrtc
