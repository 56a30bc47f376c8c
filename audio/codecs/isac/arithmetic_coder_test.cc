/*
 * Encodes with a fresh writer, terminates it and decodes the resulting bytes from a reader set to
 * exactly that length. The round-trip tests compare the decoder's return value with the terminated
 * length as well as the symbols, so consuming a byte too many or too few also fails. Random input
 * comes from fixed seeds, so a failing trial repeats. The other tests pin limits: refused header
 * values, the longest packet, the cap on padding, and streams too short for the symbols asked for.
 */
#include "audio/codecs/isac/arithmetic_coder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "audio/codecs/isac/packet_layout.h"

namespace webrtc {
namespace {

// A skewed 8-symbol table (7 symbols: a bisection table of size 8) and a 4-symbol one.
constexpr uint16_t kSkewed[8] = {0, 30000, 45000, 55000, 60000, 63000, 64500, 65535};
// Symbol 3 owns 65000 to 65535, under one percent at the very top, and symbol 0 owns 0 to 100 at
// the bottom.
constexpr uint16_t kSmall[5] = {0, 100, 32768, 65000, 65535};

IsacBitWriter Writer() {
  IsacBitWriter writer;
  IsacCoder_InitWriter(&writer);
  return writer;
}

// The start positions are random and unrelated to the symbols, so the stepwise search has to reach
// the right interval from wherever it begins, walking up or down.
TEST(IsacArithmeticCoderTest, SymbolsRoundTripThroughEverySearch) {
  std::mt19937 random(102);
  for (int trial = 0; trial < 50; ++trial) {
    const int count = 1 + static_cast<int>(random() % 300);
    std::vector<int16_t> symbols(count);
    std::vector<const uint16_t *> cdfs(count);
    // Size 8 counts table entries, not symbols: eight bounds enclose the seven symbols 0 to 6.
    std::vector<uint16_t> starts(count), sizes(count, 8);
    for (int i = 0; i < count; ++i) {
      symbols[i] = static_cast<int16_t>(random() % 7);
      cdfs[i] = kSkewed;
      starts[i] = static_cast<uint16_t>(random() % 7);
    }
    IsacBitWriter writer = Writer();
    ASSERT_EQ(0, IsacCoder_EncodeSymbols(&writer, symbols.data(), cdfs.data(),
                                         static_cast<int16_t>(count)));
    const int16_t length = IsacCoder_Terminate(&writer);
    ASSERT_GT(length, 0);

    std::vector<int16_t> stepwise(count), bisect(count);
    IsacBitReader reader;
    IsacCoder_InitReader(&reader, writer.stream, length);
    EXPECT_EQ(length, IsacCoder_DecodeStepwise(stepwise.data(), &reader, cdfs.data(), starts.data(),
                                               static_cast<int16_t>(count)));
    EXPECT_EQ(symbols, stepwise) << trial;
    IsacCoder_InitReader(&reader, writer.stream, length);
    EXPECT_EQ(length, IsacCoder_DecodeBisect(bisect.data(), &reader, cdfs.data(), sizes.data(),
                                             static_cast<int16_t>(count)));
    EXPECT_EQ(symbols, bisect) << trial;
  }
}

TEST(IsacArithmeticCoderTest, ACarryRunsThroughEmittedFFBytes) {
  // The top symbol of a table whose last interval is tiny pushes L up by almost W each time,
  // so runs of 0xFF bytes are emitted and later carried into.
  bool carried = false;
  for (int run = 1; run < 40 && !carried; ++run) {
    std::vector<int16_t> symbols(run, 3);
    symbols.push_back(0);
    symbols.push_back(3);
    std::vector<const uint16_t *> cdfs(symbols.size(), kSmall);
    IsacBitWriter writer = Writer();
    ASSERT_EQ(0, IsacCoder_EncodeSymbols(&writer, symbols.data(), cdfs.data(),
                                         static_cast<int16_t>(symbols.size())));
    const int16_t length = IsacCoder_Terminate(&writer);
    std::vector<int16_t> decoded(symbols.size());
    std::vector<uint16_t> starts(symbols.size(), 2);
    IsacBitReader reader;
    IsacCoder_InitReader(&reader, writer.stream, length);
    EXPECT_EQ(length, IsacCoder_DecodeStepwise(decoded.data(), &reader, cdfs.data(), starts.data(),
                                               static_cast<int16_t>(symbols.size())));
    EXPECT_EQ(symbols, decoded) << run;
    for (int i = 1; i < length; ++i) {
      // A carry turns an emitted 0xFF into 0x00 and adds one to the byte before it, as 0x12 0xFF
      // becomes 0x13 0x00. A zero after a byte other than 0xFF is taken as its trace.
      carried |= writer.stream[i - 1] != 0xFF && writer.stream[i] == 0x00;
    }
  }
  EXPECT_TRUE(carried);
}

// The remaining width decides how many bytes pin down the final interval: from 1 << 25 upwards one
// byte is enough, and one less than that takes two.
TEST(IsacArithmeticCoderTest, TerminationLengthFollowsTheWidth) {
  struct Case {
    uint32_t range;
    int bytes;
  };
  const Case cases[] = {{(1u << 25) - 1, 2}, {1u << 25, 1}, {0xFFFFFFFF, 1}, {1u << 24, 2}};
  for (const Case &c : cases) {
    IsacBitWriter writer = Writer();
    writer.range = c.range;
    EXPECT_EQ(c.bytes, IsacCoder_Terminate(&writer)) << c.range;
  }
}

TEST(IsacArithmeticCoderTest, HeaderOnlyPacketDecodesToItsLength) {
  struct Case {
    int frame_samples;
    int bandwidth;
  };
  const Case cases[] = {{480, 0}, {960, 23}, {480, 7}, {960, 12}};
  for (const Case &c : cases) {
    IsacBitWriter writer = Writer();
    ASSERT_EQ(0, IsacPacket_EncodeFrameLength(&writer, c.frame_samples));
    ASSERT_EQ(0, IsacPacket_EncodeBandwidth(&writer, c.bandwidth));
    const int16_t length = IsacCoder_Terminate(&writer);
    IsacBitReader reader;
    IsacCoder_InitReader(&reader, writer.stream, length);
    // The -1 is no valid index, so a decoder that left the output unset could not pass for the
    // case with bandwidth 0.
    int frame_samples = 0, bandwidth = -1;
    EXPECT_GE(IsacPacket_DecodeFrameLength(&reader, &frame_samples), 0);
    EXPECT_EQ(length, IsacPacket_DecodeBandwidth(&reader, &bandwidth));
    EXPECT_EQ(c.frame_samples, frame_samples);
    EXPECT_EQ(c.bandwidth, bandwidth);
  }
  IsacBitWriter writer = Writer();
  EXPECT_EQ(kIsacBadFrameLength, IsacPacket_EncodeFrameLength(&writer, 320));
  EXPECT_EQ(-1, IsacPacket_EncodeBandwidth(&writer, 24));
}

TEST(IsacArithmeticCoderTest, AFrameLengthSymbolOfZeroIsRefused) {
  IsacBitWriter writer = Writer();
  const int16_t symbol = 0;
  // Three equal intervals of 21845 let the test write symbol 0 by hand, which the frame-length
  // decoder must answer with an error.
  const uint16_t cdf[4] = {0, 21845, 43690, 65535};
  const uint16_t *cdfs[1] = {cdf};
  ASSERT_EQ(0, IsacCoder_EncodeSymbols(&writer, &symbol, cdfs, 1));
  const int16_t length = IsacCoder_Terminate(&writer);
  IsacBitReader reader;
  IsacCoder_InitReader(&reader, writer.stream, length);
  int frame_samples = 0;
  EXPECT_EQ(kIsacFrameLengthOutOfRange, IsacPacket_DecodeFrameLength(&reader, &frame_samples));
}

TEST(IsacArithmeticCoderTest, LogisticValuesRoundTripAndFarValuesArePulledIn) {
  std::mt19937 random(7105);
  for (int trial = 0; trial < 20; ++trial) {
    const int count = 240;
    std::vector<uint16_t> envelope(count / 4);
    std::vector<int32_t> squares(count / 4);
    for (size_t k = 0; k < envelope.size(); ++k) {
      // One envelope value covers four samples. The encoder takes the envelope and the decoder its
      // square, at most 419 * 419 = 175561, which needs 32 bits.
      envelope[k] = static_cast<uint16_t>(20 + random() % 400);
      squares[k] = int32_t{envelope[k]} * envelope[k];
    }
    std::vector<int16_t> dither(count), values(count);
    for (int i = 0; i < count; ++i) {
      dither[i] = static_cast<int16_t>(static_cast<int>(random() % 128) - 64);
      // Mostly likely values, a few far out in the tails.
      const int grid = static_cast<int>(random() % 9) - 4 + (i % 97 == 0 ? 200 : 0);
      // Value plus dither is a multiple of 128: grid 2 with dither 5 gives 251, and 251 + 5 = 256.
      // The far values, at i = 0, 97 and 194, lie between 25025 and 26176 and so fit 16 bits.
      values[i] = static_cast<int16_t>(128 * grid - dither[i]);
    }
    std::vector<int16_t> coded = values;
    IsacBitWriter writer = Writer();
    // The encoder may rewrite values in place, so it gets a copy, and the decoder is later held to
    // that copy and not to the original values.
    ASSERT_EQ(0, IsacCoder_EncodeLogistic(&writer, coded.data(), envelope.data(), count));
    const int16_t length = IsacCoder_Terminate(&writer);
    ASSERT_GT(length, 0);
    int pulled = 0;
    for (int i = 0; i < count; ++i) {
      pulled += coded[i] != values[i];
      EXPECT_EQ(0, (coded[i] + dither[i]) % 128) << i; // still on the dithered grid
      EXPECT_LE(std::abs(coded[i]), std::abs(values[i]) + 128) << i;
    }
    EXPECT_GT(pulled, 0);

    // The decoder's buffer carries the dither in and the decoded values out.
    std::vector<int16_t> decoded = dither;
    IsacBitReader reader;
    IsacCoder_InitReader(&reader, writer.stream, length);
    EXPECT_EQ(length, IsacCoder_DecodeLogistic(decoded.data(), &reader, squares.data(), count));
    EXPECT_EQ(coded, decoded) << trial;
  }
}

TEST(IsacArithmeticCoderTest, OverlongPacketsAreRefused) {
  // Symbols of probability about 1/65536 take two bytes each.
  const uint16_t cdf[3] = {0, 65534, 65535};
  // At about two bytes each, 400 symbols would need some 800 bytes, so the encoder has to give up
  // part way.
  std::vector<int16_t> symbols(400, 1);
  std::vector<const uint16_t *> cdfs(400, cdf);
  IsacBitWriter writer = Writer();
  EXPECT_EQ(kIsacPacketTooLong, IsacCoder_EncodeSymbols(&writer, symbols.data(), cdfs.data(), 400));
  EXPECT_LE(writer.bytes, 399);
}

TEST(IsacArithmeticCoderTest, PaddingCountsAndCutsAt255) {
  struct Case {
    int coded;
    int target;
    int length;
  };
  const Case cases[] = {{50, 40, 50}, {50, 50, 50}, {50, 51, 51}, {50, 305, 305}, {50, 400, 305}};
  for (const Case &c : cases) {
    std::vector<uint8_t> packet(kIsacMaxPacketBytes, 0xAB);
    int16_t seed = kIsacPaddingSeedStart;
    EXPECT_EQ(c.length, IsacPacket_Pad(packet.data(), c.coded, c.target, &seed)) << c.target;
    EXPECT_EQ(0xAB, packet[c.coded - 1]);
    if (c.length > c.coded) {
      // The first padding byte holds the number of padding bytes, itself included. One byte can
      // state 255 at most, so a target of 400 stops at 50 + 255 = 305.
      EXPECT_EQ(c.length - c.coded, packet[c.coded]) << c.target;
    }
  }
  // The generator: seed = seed * 147 & 0x7FFF, its low byte written from the second position.
  std::vector<uint8_t> packet(10, 0);
  int16_t seed = kIsacPaddingSeedStart;
  IsacPacket_Pad(packet.data(), 0, 3, &seed);
  // From 4447 the steps give 31117, 19447 and 7893. The count byte uses up the first step, so the
  // bytes are 3, 247 and 213 and the seed is left at 7893.
  const int first = (4447 * 147) & 0x7FFF;
  const int second = (first * 147) & 0x7FFF;
  const int third = (second * 147) & 0x7FFF;
  EXPECT_EQ(3, packet[0]);
  EXPECT_EQ(second & 0xFF, packet[1]);
  EXPECT_EQ(third & 0xFF, packet[2]);
  EXPECT_EQ(third, seed);
}

TEST(IsacArithmeticCoderTest, RandomStreamsNeverReadOutside) {
  std::mt19937 random(9);
  std::vector<const uint16_t *> cdfs(200, kSkewed);
  std::vector<uint16_t> starts(200, 3), sizes(200, 8);
  std::vector<int32_t> squares(50, 10000);
  for (int trial = 0; trial < 300; ++trial) {
    // At most 11 bytes and possibly none, while 200 symbols of the skewed table need about 28
    // bytes even at their cheapest, so the decoders are asked for more than the stream holds.
    std::vector<uint8_t> stream(random() % 12);
    for (auto &byte : stream) {
      byte = static_cast<uint8_t>(random());
    }
    std::vector<int16_t> out(200, 0);
    IsacBitReader reader;
    IsacCoder_InitReader(&reader, stream.data(), static_cast<int32_t>(stream.size()));
    IsacCoder_DecodeStepwise(out.data(), &reader, cdfs.data(), starts.data(), 200);
    IsacCoder_InitReader(&reader, stream.data(), static_cast<int32_t>(stream.size()));
    IsacCoder_DecodeBisect(out.data(), &reader, cdfs.data(), sizes.data(), 200);
    IsacCoder_InitReader(&reader, stream.data(), static_cast<int32_t>(stream.size()));
    // Whatever the previous decoder left in out serves as the dither. No result is checked here:
    // the calls just have to return without touching memory outside their buffers.
    IsacCoder_DecodeLogistic(out.data(), &reader, squares.data(), 200);
  }
}

} // namespace
} // namespace webrtc
