/*
 * Round-trip tests of the sub-band codec through its public entry points. Fresh hands out an
 * owned, initialised state, Tone makes input, and Encode and Decode size their buffers and check
 * the returned counts, so the tests themselves can compare results. Both directions adapt from the
 * codes they produce or read, so a round trip takes two states, and each must see its stream in
 * order.
 */
#include "audio/codecs/g722.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace webrtc {
namespace {

// G722State is incomplete here and its memory comes from malloc, so the pointer has to release it
// through G722_Free rather than delete.
struct G722Deleter {
  void operator()(G722State *state) const { G722_Free(state); }
};
using G722 = std::unique_ptr<G722State, G722Deleter>;

// Create only allocates; Init must follow before any coding, as it clears the histories and sets
// the starting scale factors 32 and 8.
G722 Fresh() {
  G722State *state = nullptr;
  EXPECT_EQ(0, G722_Create(&state));
  EXPECT_EQ(0, G722_Init(state));
  return G722(state);
}

std::vector<int16_t> Tone(double frequency, double amplitude, int count) {
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    samples[n] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * n / 16000)));
  }
  return samples;
}

// The count is passed as int16_t, so an input may hold at most 32767 samples.
std::vector<uint8_t> Encode(G722State *state, const std::vector<int16_t> &samples) {
  std::vector<uint8_t> codes(samples.size() / 2);
  EXPECT_EQ(static_cast<int>(codes.size()),
            G722_Encode(state, samples.data(), static_cast<int16_t>(samples.size()), codes.data()));
  return codes;
}

std::vector<int16_t> Decode(G722State *state, const std::vector<uint8_t> &codes) {
  std::vector<int16_t> samples(2 * codes.size());
  // Starts at 0 so that the check for 1 shows the decoder wrote it.
  int16_t speech_type = 0;
  EXPECT_EQ(static_cast<int>(samples.size()),
            G722_Decode(state, codes.data(), static_cast<int16_t>(codes.size()), samples.data(),
                        &speech_type));
  EXPECT_EQ(1, speech_type);
  return samples;
}

// SNR of `out` against `in`, over the best delay of up to 64 samples, skipping the start-up.
double BestSnr(const std::vector<int16_t> &in, const std::vector<int16_t> &out) {
  double best = -100;
  for (int delay = 0; delay < 64; ++delay) {
    double signal = 0, noise = 0;
    // The bound shortens the sum as the delay grows: with 4000 samples, n ends at 3999 for delay 0
    // and at 3936 for delay 63. `in` must be at least as long as `out`.
    for (size_t n = 800; n + delay < out.size(); ++n) {
      const double error = out[n + delay] - in[n];
      signal += double(in[n]) * in[n];
      noise += error * error;
    }
    // Flooring the noise at 1 avoids a division by zero on an exact match. A silent input gives
    // minus infinity, which leaves the result at -100.
    best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
  }
  return best;
}

TEST(G722Test, SilenceCodesToHalfAsManyBytesAndDecodesBack) {
  G722 encoder = Fresh();
  G722 decoder = Fresh();
  const std::vector<int16_t> silence(320, 0);
  std::vector<uint8_t> codes = Encode(encoder.get(), silence);
  ASSERT_EQ(160u, codes.size());
  std::vector<int16_t> decoded = Decode(decoder.get(), codes);
  ASSERT_EQ(320u, decoded.size());
  for (int16_t sample : decoded) {
    // Silence need not decode to exact zeros. At the starting scale of 32 the levels 35, 72 and
    // 110 all scale to 0, so a zero error counts three levels, lands in interval 4 and takes code
    // 58, which the lower band decodes to 1040 * 32 >> 15 = 1.
    EXPECT_LE(std::abs(sample), 8);
  }
}

TEST(G722Test, CodingContinuesAcrossCalls) {
  const std::vector<int16_t> input = Tone(1000, 8000, 320);
  G722 whole = Fresh();
  const std::vector<uint8_t> at_once = Encode(whole.get(), input);

  G722 split = Fresh();
  // The cut falls on a whole pair, since a last odd sample would be dropped, not kept for the next
  // call.
  std::vector<uint8_t> in_two = Encode(split.get(), {input.begin(), input.begin() + 160});
  const std::vector<uint8_t> second = Encode(split.get(), {input.begin() + 160, input.end()});
  in_two.insert(in_two.end(), second.begin(), second.end());
  EXPECT_EQ(at_once, in_two);

  G722 decode_whole = Fresh();
  G722 decode_split = Fresh();
  const std::vector<int16_t> decoded_at_once = Decode(decode_whole.get(), at_once);
  std::vector<int16_t> decoded_in_two =
      Decode(decode_split.get(), {at_once.begin(), at_once.begin() + 80});
  const std::vector<int16_t> rest =
      Decode(decode_split.get(), {at_once.begin() + 80, at_once.end()});
  decoded_in_two.insert(decoded_in_two.end(), rest.begin(), rest.end());
  EXPECT_EQ(decoded_at_once, decoded_in_two);
}

TEST(G722Test, ToneRoundTripKeepsItsSnr) {
  struct Case {
    double frequency;
    double amplitude;
    double min_snr_db;
  };
  // The tones at 5000 and 6500 Hz lie above the 4000 Hz band split, where a code has 2 bits
  // instead of 6, hence their lower limits.
  const Case cases[] = {
      {300, 1000, 20},  {1000, 8000, 25}, {1000, 20000, 25},
      {3000, 8000, 20}, {5000, 8000, 12}, {6500, 4000, 8},
  };
  for (const Case &c : cases) {
    G722 encoder = Fresh();
    G722 decoder = Fresh();
    const std::vector<int16_t> input = Tone(c.frequency, c.amplitude, 4000);
    const std::vector<int16_t> output = Decode(decoder.get(), Encode(encoder.get(), input));
    EXPECT_GT(BestSnr(input, output), c.min_snr_db) << c.frequency << " Hz at " << c.amplitude;
  }
}

TEST(G722Test, FullScaleInputSaturatesInsteadOfWrapping) {
  std::vector<int16_t> input(4000);
  for (size_t n = 0; n < input.size(); ++n) {
    // A full-scale square wave: the worst case for the band differences.
    input[n] = (n / 20) % 2 ? INT16_MIN : INT16_MAX;
  }
  G722 encoder = Fresh();
  G722 decoder = Fresh();
  const std::vector<int16_t> output = Decode(decoder.get(), Encode(encoder.get(), input));
  // Wrap-around would flip the sign of the plateaus; saturation keeps most samples on their
  // side (the decoder lags the input by the filters' delay).
  int agreeing = 0;
  int total = 0;
  for (size_t n = 800; n + 23 < output.size(); ++n) {
    // Only offsets 5 to 15 of each 20-sample plateau count, which leaves out the ringing at its
    // edges; 23 is the delay assumed between input and output.
    if (n % 20 > 4 && n % 20 < 16) {
      ++total;
      agreeing += (output[n + 23] > 0) == (input[n] > 0);
    }
  }
  EXPECT_GT(agreeing, total * 95 / 100);
  EXPECT_EQ(INT16_MAX, *std::max_element(output.begin(), output.end()));
  EXPECT_EQ(INT16_MIN, *std::min_element(output.begin(), output.end()));
}

TEST(G722Test, RefusesBadArguments) {
  G722 state = Fresh();
  int16_t samples[4] = {0};
  uint8_t codes[2] = {0};
  // Can stay unset: the decode calls below fail before they would write it.
  int16_t speech_type;
  EXPECT_EQ(-1, G722_Init(nullptr));
  EXPECT_EQ(-1, G722_Create(nullptr));
  EXPECT_EQ(-1, G722_Encode(nullptr, samples, 4, codes));
  EXPECT_EQ(-1, G722_Encode(state.get(), samples, -2, codes));
  EXPECT_EQ(-1, G722_Decode(nullptr, codes, 2, samples, &speech_type));
  EXPECT_EQ(-1, G722_Decode(state.get(), codes, -1, samples, &speech_type));
  // 16384 codes would give 32768 samples, one more than int16_t holds; 16383 give 32766.
  EXPECT_EQ(-1, G722_DecodedSamples(state.get(), codes, 16384));
  EXPECT_EQ(32766, G722_DecodedSamples(state.get(), codes, 16383));
  // A last odd sample is ignored.
  EXPECT_EQ(1, G722_Encode(state.get(), samples, 3, codes));
}

TEST(G722Test, RandomBytesDecodeToBoundedAudio) {
  std::mt19937 random(722);
  G722 decoder = Fresh();
  std::vector<uint8_t> payload(1000);
  std::vector<int16_t> samples(2000);
  // One decoder takes all lengths in turn, so the state left by earlier noise carries into the
  // next call. Length 0 is valid and returns 0, not -1.
  for (int length : {0, 1, 7, 160, 1000}) {
    for (auto &byte : payload) {
      byte = static_cast<uint8_t>(random());
    }
    int16_t speech_type;
    EXPECT_EQ(2 * length, G722_Decode(decoder.get(), payload.data(), static_cast<int16_t>(length),
                                      samples.data(), &speech_type));
  }
}

} // namespace
} // namespace webrtc
