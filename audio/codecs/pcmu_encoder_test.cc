/*
 * Tests the shaped encoder by its bytes, by its decoded sound and by its state. Signals come from
 * Tone and Formant, pass through EncodeShaped, and where sound matters are decoded by the plain
 * G.711 decoder, which shows that the codes need no special receiver. Noise is then measured
 * against the high-passed input, because the encoder codes that and not the raw samples. The plain
 * mu-law encoder serves as the yardstick for noise and for tiny signals.
 */
#include "audio/codecs/pcmu_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "audio/codecs/g711.h"

namespace webrtc {
namespace {

// Lets unique_ptr release states through PcmuEnc_Free, since their memory does not come from new.
struct StateDeleter {
  void operator()(PcmuEncState *state) const { PcmuEnc_Free(state); }
};
using State = std::unique_ptr<PcmuEncState, StateDeleter>;

std::vector<int16_t> Tone(double frequency, double amplitude, int count) {
  std::vector<int16_t> samples(count);
  for (int n = 0; n < count; ++n) {
    samples[n] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * frequency * n / 8000)));
  }
  return samples;
}

std::vector<uint8_t> EncodeShaped(PcmuEncState *state, char law, const std::vector<int16_t> &in) {
  // The buffer starts as zeros, and samples short of a full block leave their codes at 0 while
  // they wait in the state.
  std::vector<uint8_t> codes(in.size());
  PcmuEnc_Encode(state, law, in.data(), static_cast<int32_t>(in.size()), codes.data());
  return codes;
}

std::vector<int16_t> DecodeULaw(const std::vector<uint8_t> &codes) {
  std::vector<int16_t> samples(codes.size());
  int16_t speech_type;
  G711_DecodeU(nullptr, codes.data(), static_cast<int16_t>(codes.size()), samples.data(),
               &speech_type);
  return samples;
}

// A resonance at `frequency` driven by noise: a speech-like signal with one formant.
std::vector<int16_t> Formant(double frequency, double gain, int count) {
  // A fixed seed keeps the excitation the same from run to run.
  std::mt19937 random(7);
  std::normal_distribution<double> excitation(0, gain);
  // Two conjugate poles at radius 0.97 and the angle of `frequency`; at 500 Hz b1 is about 1.79
  // and b2 about -0.94. A radius below 1 keeps the recursion stable.
  const double radius = 0.97, b1 = 2 * radius * std::cos(2 * M_PI * frequency / 8000);
  const double b2 = -radius * radius;
  std::vector<int16_t> samples(count);
  double y1 = 0, y2 = 0;
  for (int16_t &sample : samples) {
    double y = excitation(random) + b1 * y1 + b2 * y2;
    y2 = y1;
    y1 = y;
    // Clamped before the conversion, so a rare peak clips instead of wrapping to the other sign.
    sample = static_cast<int16_t>(std::lround(std::clamp(y, -32768.0, 32767.0)));
  }
  return samples;
}

// The encoder's input filter (one pole at 1 - 1/32) in double precision.
std::vector<double> HighPassed(const std::vector<int16_t> &samples) {
  std::vector<double> out(samples.size());
  double previous_in = 0, previous_out = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    previous_out = samples[n] - previous_in + (1 - 1.0 / 32) * previous_out;
    previous_in = samples[n];
    out[n] = previous_out;
  }
  return out;
}

std::vector<double> Difference(const std::vector<int16_t> &decoded,
                               const std::vector<double> &reference, size_t start) {
  std::vector<double> noise;
  for (size_t n = start; n < decoded.size(); ++n) {
    noise.push_back(decoded[n] - reference[n]);
  }
  return noise;
}

// Power of `noise` between the two frequencies, summed over 50 Hz steps.
double BandPower(const std::vector<double> &noise, double low, double high) {
  double total = 0;
  // A direct Fourier sum at each step, divided by the length. Totals are comparable between
  // signals of equal length over the same band, which is how the shaping test uses them.
  for (double f = low; f <= high; f += 50) {
    double re = 0, im = 0;
    for (size_t n = 0; n < noise.size(); ++n) {
      re += noise[n] * std::cos(2 * M_PI * f * n / 8000);
      im += noise[n] * std::sin(2 * M_PI * f * n / 8000);
    }
    total += (re * re + im * im) / noise.size();
  }
  return total;
}

TEST(PcmuEncoderTest, CodesOnlyWholeBlocks) {
  State state(PcmuEnc_Create());
  ASSERT_NE(nullptr, state);
  std::vector<int16_t> samples = Tone(440, 5000, 80);
  // The filler marks bytes the encoder has not written.
  std::vector<uint8_t> codes(80, 0xAA);
  PcmuEnc_Encode(state.get(), 'u', samples.data(), 39, codes.data());
  EXPECT_EQ(std::vector<uint8_t>(80, 0xAA), codes) << "39 samples write nothing";
  PcmuEnc_Encode(state.get(), 'u', samples.data() + 39, 1, codes.data());
  EXPECT_NE(std::vector<uint8_t>(40, 0xAA),
            std::vector<uint8_t>(codes.begin(), codes.begin() + 40));
  EXPECT_EQ(std::vector<uint8_t>(40, 0xAA), std::vector<uint8_t>(codes.begin() + 40, codes.end()))
      << "the 40th sample completes one block";

  // The same samples in one call code the same bytes.
  State whole(PcmuEnc_Create());
  // Splitting the input 39 + 1 must not matter: the block is coded when it is full, whatever the
  // call sizes.
  std::vector<uint8_t> at_once(40);
  PcmuEnc_Encode(whole.get(), 'u', samples.data(), 40, at_once.data());
  EXPECT_EQ(at_once, std::vector<uint8_t>(codes.begin(), codes.begin() + 40));
}

TEST(PcmuEncoderTest, SilenceAndTinySignalsStayInTheQuietDeadZone) {
  struct Case {
    const char *name;
    char law;
    int amplitude;
    uint8_t code;
  };
  // Amplitude 5 lies within the mu-law zone of -7 to 7; amplitude 3 plus the A-law offset of 8
  // spans 5 to 11, within -3 to 19. The fed-back errors must not push a sample out either, over
  // all 20 blocks.
  const Case cases[] = {{"mu-law silence", 'u', 0, 0xFF},
                        {"mu-law tiny tone", 'u', 5, 0xFF},
                        {"A-law silence", 'a', 0, 0xD5},
                        {"A-law tiny tone", 'a', 3, 0xD5}};
  for (const auto &c : cases) {
    State state(PcmuEnc_Create());
    std::vector<uint8_t> codes = EncodeShaped(state.get(), c.law, Tone(300, c.amplitude, 800));
    EXPECT_EQ(std::vector<uint8_t>(800, c.code), codes) << c.name;
  }
  // The plain coder gives a tiny tone codes of its own.
  std::vector<int16_t> tiny = Tone(300, 5, 800);
  std::vector<uint8_t> plain(800);
  G711_EncodeU(tiny.data(), 800, plain.data());
  EXPECT_NE(std::vector<uint8_t>(800, 0xFF), plain);
}

TEST(PcmuEncoderTest, ShapedNoiseFollowsTheSignal) {
  // One low formant: shaping moves the coding noise under it, away from the top of the band.
  std::vector<int16_t> speech = Formant(500, 300, 8000);
  State state(PcmuEnc_Create());
  std::vector<int16_t> shaped = DecodeULaw(EncodeShaped(state.get(), 'u', speech));
  std::vector<uint8_t> plain_codes(speech.size());
  G711_EncodeU(speech.data(), static_cast<int16_t>(speech.size()), plain_codes.data());
  std::vector<int16_t> plain = DecodeULaw(plain_codes);

  // Each coder is compared with its own target: the shaped one with the filtered input, the plain
  // one with the raw input. Otherwise the high-pass itself would count as coding noise.
  std::vector<double> filtered = HighPassed(speech);
  // Skips the first 400 samples, ten blocks, while the filters and the analysis window settle.
  std::vector<double> shaped_noise = Difference(shaped, filtered, 400);
  std::vector<double> reference(speech.begin(), speech.end());
  std::vector<double> plain_noise = Difference(plain, reference, 400);
  double signal_power = 0, shaped_power = 0;
  for (size_t n = 0; n < shaped_noise.size(); ++n) {
    signal_power += filtered[n + 400] * filtered[n + 400];
    shaped_power += shaped_noise[n] * shaped_noise[n];
  }
  EXPECT_GT(10 * std::log10(signal_power / shaped_power), 25.0) << "the signal comes through";
  // Half the power is a 3 dB reduction. The next check expects the opposite near 500 Hz, where the
  // louder signal hides the added noise.
  EXPECT_LT(BandPower(shaped_noise, 2500, 3900), 0.5 * BandPower(plain_noise, 2500, 3900))
      << "less noise far from the formant";
  EXPECT_GT(BandPower(shaped_noise, 400, 600), BandPower(plain_noise, 400, 600))
      << "more noise under it";
}

TEST(PcmuEncoderTest, AFailedAnalysisWeightsThePreviousFilterAgain) {
  struct Case {
    const char *name;
    double frequency, amplitude;
    bool fails;
  };
  // A loud tone saturates the window's energy twice over, and the clamped correlations no longer
  // make a stable predictor; a moderate one does.
  const Case cases[] = {{"loud 2168 Hz tone", 2168, 30199.5, true},
                        {"moderate 2168 Hz tone", 2168, 3000, false}};
  const int16_t previous[5] = {4096, 1234, -567, 89, -10};
  for (const auto &c : cases) {
    State state(PcmuEnc_Create());
    // Writes the tone straight into the reconstruction window, because the analysis reads that and
    // not the incoming block. The 40 zeros encoded below merely trigger one analysis.
    for (int n = 0; n < 80; ++n) {
      state->window[n] =
          static_cast<int16_t>(c.amplitude * std::sin(2 * M_PI * c.frequency * n / 8000));
    }
    std::copy(previous, previous + 5, state->shaping);
    // Zero serves two purposes: it keeps the weighting factor at its plain value, and it remains
    // zero if the analysis fails, since k1 is stored on success alone.
    state->k1 = 0;
    std::vector<int16_t> zeros(40, 0);
    EncodeShaped(state.get(), 'u', zeros);

    // Repeats the encoder's rounded Q15 weighting on the previous filter: 1234 becomes (1234 *
    // 30147 + 16384) >> 15 = 1135, and the factor is multiplied by itself for each further
    // coefficient.
    int32_t gamma = 30147, power = gamma;
    bool weighted_again = true;
    for (int i = 1; i <= 4; ++i) {
      weighted_again &=
          state->shaping[i] == static_cast<int16_t>((previous[i] * power + 16384) >> 15);
      power = (power * gamma + 16384) >> 15;
    }
    // After a success the coefficients come from the new analysis, so they must not all match the
    // reweighted old ones.
    EXPECT_EQ(c.fails, weighted_again) << c.name;
    EXPECT_EQ(c.fails, state->k1 == 0) << c.name;
  }
}

TEST(PcmuEncoderTest, InitReturnsToTheFreshState) {
  std::vector<int16_t> speech = Tone(700, 9000, 400);
  State fresh(PcmuEnc_Create());
  std::vector<uint8_t> expected = EncodeShaped(fresh.get(), 'u', speech);

  State used(PcmuEnc_Create());
  // 123 samples are three blocks with 3 left waiting. Init has to drop those as well, or every
  // later block would start 3 samples early and its codes would differ.
  std::vector<int16_t> other = Tone(1900, 20000, 123);
  EncodeShaped(used.get(), 'u', other);
  PcmuEnc_Init(used.get());
  EXPECT_EQ(expected, EncodeShaped(used.get(), 'u', speech));
  EXPECT_EQ(4096, used->shaping[0]);

  PcmuEnc_Init(nullptr);
  PcmuEnc_Free(nullptr);
  uint8_t untouched = 0x11;
  PcmuEnc_Encode(nullptr, 'u', speech.data(), 40, &untouched);
  EXPECT_EQ(0x11, untouched);
}

TEST(PcmuEncoderTest, FullScaleInputSaturates) {
  // A full-scale square wave switching every 20 samples. Each edge is a step of 65535, and the
  // high-passed peak settles near 42800, beyond 16 bits, so the encoder has to clip there.
  std::vector<int16_t> square(800);
  for (size_t n = 0; n < square.size(); ++n) {
    square[n] = (n / 20) % 2 ? INT16_MIN : INT16_MAX;
  }
  State state(PcmuEnc_Create());
  std::vector<int16_t> decoded = DecodeULaw(EncodeShaped(state.get(), 'u', square));
  for (size_t n = 100; n < square.size(); ++n) {
    // The high-passed edges still decode with the square's sign: no wrap-around.
    if (n % 20 == 0) {
      EXPECT_EQ(square[n] > 0, decoded[n] > 0) << n;
    }
  }
}

} // namespace
} // namespace webrtc
