/*
 * Tests the libbcg729 wrapper on a synthetic speech-like signal: frame counts, bit layout,
 * concealment, re-initialisation and short or random payloads. Speechish feeds the encoders, Bits
 * reads fields out of coded frames, and the smart pointers free the instances. Codec state carries
 * over between frames, so runs that are compared start from new or re-initialised instances and
 * take their frames in order. Coding is lossy, so the checks use parity, energy and equality
 * between runs, not the input waveform.
 */
#include "audio/codecs/g729.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace webrtc {
namespace {

struct EncoderDeleter {
  void operator()(G729EncInst *inst) const { G729_FreeEnc(inst); }
};
struct DecoderDeleter {
  void operator()(G729DecInst *inst) const { G729_FreeDec(inst); }
};
using Encoder = std::unique_ptr<G729EncInst, EncoderDeleter>;
using Decoder = std::unique_ptr<G729DecInst, DecoderDeleter>;

// Harmonics of a fundamental that glides from 110 to 190 Hz and back every second.
std::vector<int16_t> Speechish(int count) {
  std::vector<int16_t> samples(count);
  double phase = 0;
  for (int n = 0; n < count; ++n) {
    const double t = n / 8000.0;
    // The phase is accumulated step by step, which keeps the wave continuous while its frequency
    // glides.
    phase += 2 * M_PI * (150 + 40 * std::sin(2 * M_PI * t)) / 8000;
    double value = 0;
    for (int h = 1; h <= 8; ++h) {
      value += std::sin(h * phase + h) / h;
    }
    // The envelope swings between 0.2 and 1.0 three times a second. The harmonics sum to at most 1
    // + 1/2 + ... + 1/8, about 2.72, so the peak stays below 5000 * 2.72 = 13600 and fits 16 bits.
    samples[n] = static_cast<int16_t>(5000 * value * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
  }
  return samples;
}

// The bits of a frame, most significant first from the first byte: `width` bits at `offset`.
int Bits(const uint8_t *frame, int offset, int width) {
  int value = 0;
  for (int i = offset; i < offset + width; ++i) {
    // Offset 26, for example, is in byte 3 at shift 7 - 2 = 5, the mask 0x20. A field may cross
    // bytes: 8 bits at 18 take six from byte 2 and two from byte 3.
    value = value << 1 | ((frame[i / 8] >> (7 - i % 8)) & 1);
  }
  return value;
}

TEST(G729Test, EncodeCodesWholeFramesOnly) {
  struct Case {
    int16_t count;
    int16_t bytes;
  };
  // 79 samples are refused, while 200 give two frames and leave the last 40 samples uncoded.
  const Case cases[] = {{79, -1}, {0, -1}, {80, 10}, {160, 20}, {200, 20}, {800, 100}};
  const std::vector<int16_t> input = Speechish(800);
  for (const Case &c : cases) {
    Encoder encoder(G729_CreateEnc());
    ASSERT_NE(nullptr, encoder);
    // The filler shows where writing stopped: after 200 samples byte 20 must still be 0xEE, and
    // after a refused call byte 0 must be. 120 bytes leave room behind the longest result of 100.
    std::vector<uint8_t> frames(120, 0xEE);
    EXPECT_EQ(c.bytes, G729_Encode(encoder.get(), input.data(), c.count, frames.data())) << c.count;
    // Nothing is written past the whole frames.
    EXPECT_EQ(0xEE, frames[std::max<int>(c.bytes, 0)]) << c.count;
  }
  uint8_t frame[10];
  EXPECT_EQ(-1, G729_Encode(nullptr, input.data(), 80, frame));
}

// The RFC 3551 layout: L0..L3 (18 bits), P1 (8), P0 (1), ... The parity bit P0 is the odd
// parity of P1's six most significant bits, so a wrong layout would break it on most frames.
TEST(G729Test, FramesCarryTheParityOfTheFirstPitchDelayWhereTheLayoutPutsIt) {
  Encoder encoder(G729_CreateEnc());
  const std::vector<int16_t> input = Speechish(8000);
  std::vector<uint8_t> stream(1000);
  ASSERT_EQ(1000, G729_Encode(encoder.get(), input.data(), 8000, stream.data()));
  for (int f = 0; f < 100; ++f) {
    const uint8_t *frame = stream.data() + 10 * f;
    const int pitch = Bits(frame, 18, 8);
    // Starting from 1 gives odd parity: the six bits and P0 together hold an odd number of ones,
    // so six zero bits need P0 = 1. The loop skips the two lowest bits of the delay, which the
    // parity does not cover.
    int parity = 1;
    for (int bit = 2; bit < 8; ++bit) {
      parity ^= (pitch >> bit) & 1;
    }
    EXPECT_EQ(parity, Bits(frame, 26, 1)) << "frame " << f;
  }
}

TEST(G729Test, DecodesSpeechAndAWrongParityChangesTheFrame) {
  Encoder encoder(G729_CreateEnc());
  const std::vector<int16_t> input = Speechish(1600);
  std::vector<uint8_t> stream(200);
  ASSERT_EQ(200, G729_Encode(encoder.get(), input.data(), 1600, stream.data()));

  // Each call uses a new decoder, so two runs differ only through their frames.
  auto decode_all = [&](const std::vector<uint8_t> &frames) {
    Decoder decoder(G729_CreateDec());
    std::vector<int16_t> out;
    for (size_t f = 0; f < frames.size() / 10; ++f) {
      int16_t samples[80];
      int16_t speech_type = 0;
      EXPECT_EQ(80, G729_Decode(decoder.get(), frames.data() + 10 * f, 10, samples, &speech_type));
      EXPECT_EQ(1, speech_type);
      out.insert(out.end(), samples, samples + 80);
    }
    return out;
  };
  const std::vector<int16_t> clean = decode_all(stream);
  double energy = 0;
  for (size_t n = 400; n < clean.size(); ++n) {
    energy += double(clean[n]) * clean[n];
  }
  // The mean square must exceed 1e6, an RMS of 1000; the first 400 samples, five frames, are left
  // out as start-up.
  EXPECT_GT(energy / (clean.size() - 400), 1e6);

  // A frame with a wrong parity bit takes the previous pitch delay; where the delay moved, its
  // audio changes, and the frames before it never do.
  int changed = 0;
  for (int f = 5; f < 20; ++f) {
    std::vector<uint8_t> bad_parity = stream;
    bad_parity[10 * f + 3] ^= 0x20; // bit 26 of the frame
    const std::vector<int16_t> concealed = decode_all(bad_parity);
    EXPECT_TRUE(std::equal(clean.begin(), clean.begin() + 80 * f, concealed.begin())) << f;
    // Only frame f itself is compared, as later frames may differ too once the decoder's state has
    // diverged.
    changed += !std::equal(clean.begin() + 80 * f, clean.begin() + 80 * (f + 1),
                           concealed.begin() + 80 * f);
  }
  EXPECT_GT(changed, 0);
}

TEST(G729Test, ConcealmentKeepsFading) {
  Encoder encoder(G729_CreateEnc());
  Decoder decoder(G729_CreateDec());
  const std::vector<int16_t> input = Speechish(800);
  std::vector<uint8_t> stream(100);
  ASSERT_EQ(100, G729_Encode(encoder.get(), input.data(), 800, stream.data()));
  int16_t samples[80];
  int16_t speech_type;
  // The good frames give the decoder a signal to extrapolate from before the losses start.
  for (int f = 0; f < 10; ++f) {
    ASSERT_EQ(80, G729_Decode(decoder.get(), stream.data() + 10 * f, 10, samples, &speech_type));
  }
  std::vector<double> energies;
  for (int lost = 0; lost < 30; ++lost) {
    // The frame count 3 is ignored: one call conceals one frame of 80 samples.
    ASSERT_EQ(80, G729_DecodePlc(decoder.get(), samples, 3));
    double energy = 0;
    for (int16_t s : samples) {
      energy += double(s) * s;
    }
    energies.push_back(energy);
  }
  // After 30 lost frames, 300 ms, less than a hundredth of the first one's energy may remain, a
  // drop of over 20 dB.
  EXPECT_LT(energies.back(), energies.front() / 100);
}

TEST(G729Test, InitRestartsTheChannels) {
  const std::vector<int16_t> input = Speechish(800);
  Encoder encoder(G729_CreateEnc());
  std::vector<uint8_t> first(100), again(100);
  ASSERT_EQ(100, G729_Encode(encoder.get(), input.data(), 800, first.data()));
  // Without a new channel the second pass would continue from the first one's history and could
  // not be expected to give the same bytes.
  ASSERT_EQ(0, G729_EncoderInit(encoder.get()));
  ASSERT_EQ(100, G729_Encode(encoder.get(), input.data(), 800, again.data()));
  EXPECT_EQ(first, again);

  Decoder decoder(G729_CreateDec());
  int16_t a[80], b[80], speech_type;
  ASSERT_EQ(80, G729_Decode(decoder.get(), first.data(), 10, a, &speech_type));
  ASSERT_EQ(0, G729_DecoderInit(decoder.get()));
  ASSERT_EQ(80, G729_Decode(decoder.get(), first.data(), 10, b, &speech_type));
  EXPECT_TRUE(std::equal(a, a + 80, b));
  EXPECT_EQ(-1, G729_EncoderInit(nullptr));
  EXPECT_EQ(-1, G729_DecoderInit(nullptr));
}

TEST(G729Test, ShortOrRandomPayloads) {
  Decoder decoder(G729_CreateDec());
  std::mt19937 random(729);
  int16_t samples[80];
  int16_t speech_type;
  // Needs no content for the first loop: lengths 0 to 9 are refused before any byte is read.
  uint8_t frame[10];
  for (int16_t length = 0; length < 10; ++length) {
    EXPECT_EQ(-1, G729_Decode(decoder.get(), frame, length, samples, &speech_type)) << length;
    EXPECT_EQ(-1, G729_DecodedSamples(decoder.get(), frame, length)) << length;
  }
  // The same decoder takes all the random frames, so the effects of one carry into the next. About
  // half of them break the parity bit, and the call must still return 80.
  for (int trial = 0; trial < 2000; ++trial) {
    for (auto &byte : frame) {
      byte = static_cast<uint8_t>(random());
    }
    EXPECT_EQ(80, G729_Decode(decoder.get(), frame, 10, samples, &speech_type));
  }
}

} // namespace
} // namespace webrtc
