// The iLBC entry points: coding and decoding in both modes, the decoder following each frame's
// length, the loss entries and hostile payloads.
#include "audio/codecs/ilbc/ilbc_interface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/codecs/decoder_functions.h"
#include "audio/codecs/ilbc/ilbc_test_support.h"
#include "audio/codecs/ilbc/signal_filters.h"
#include "audio/codecs/ilbc/standard_tables.h"
#include "testing/test_signals.h"

namespace webrtc {
namespace {

// The instance types are incomplete here, so the smart pointers cannot delete them directly and
// must go through the library's own free functions.
struct EncoderDeleter {
  void operator()(IlbcEncInst *instance) const { Ilbc_FreeEnc(instance); }
};
struct DecoderDeleter {
  void operator()(IlbcDecInst *instance) const { Ilbc_FreeDec(instance); }
};
using Encoder = std::unique_ptr<IlbcEncInst, EncoderDeleter>;
using Decoder = std::unique_ptr<IlbcDecInst, DecoderDeleter>;

struct Mode {
  int frame_ms;
  int samples;
  int bytes;
  // Samples the decoder's output lags its input (the enhancer's look-ahead).
  int delay;
};
// The delays are one and two sub-blocks of 40 samples, matching the shapes'
// synthesis_delay_sub_blocks.
constexpr Mode k20Ms = {20, kIlbc20MsFrameSamples, kIlbc20MsFrameBytes, 40};
constexpr Mode k30Ms = {30, kIlbc30MsFrameSamples, kIlbc30MsFrameBytes, 80};

Decoder MakeDecoder(const Mode &mode) {
  Decoder decoder(Ilbc_CreateDec());
  // A refused mode is reported but does not stop the test, since EXPECT is used rather than
  // ASSERT.
  EXPECT_EQ(0, Ilbc_DecoderInit(decoder.get(), static_cast<int16_t>(mode.frame_ms)));
  return decoder;
}

std::vector<uint8_t> Encode(const Mode &mode, const std::vector<int16_t> &input) {
  return test::EncodeIlbcStream(mode.frame_ms, mode.samples, mode.bytes, input);
}

std::vector<int16_t> Decode(IlbcDecInst *decoder, const uint8_t *frames, size_t bytes,
                            int frame_bytes) {
  std::vector<int16_t> out;
  // frame_bytes is the size of one call's payload and may cover several frames. Trailing bytes too
  // few for another payload are left out.
  for (size_t at = 0; at + frame_bytes <= bytes; at += frame_bytes) {
    int16_t samples[kMaxDecodedSamples];
    int16_t speech_type = 0;
    const int16_t count =
        Ilbc_Decode(decoder, frames + at, static_cast<int16_t>(frame_bytes), samples, &speech_type);
    EXPECT_GT(count, 0);
    EXPECT_EQ(1, speech_type);
    // A refusal returns -1, which would make the range end before its start; clamping to 0 appends
    // nothing instead.
    out.insert(out.end(), samples, samples + std::max<int16_t>(count, 0));
  }
  return out;
}

// What the codec can reproduce at best: the input through the encoder's and the decoder's
// high-pass filters, which shift the phase of the lowest harmonics.
std::vector<float> HighPassed(const std::vector<int16_t> &input) {
  std::vector<float> out(input.begin(), input.end());
  ilbc::HighPassFilter encoder_side(ilbc::kInputHighPassZeros, ilbc::kInputHighPassPoles);
  ilbc::HighPassFilter decoder_side(ilbc::kOutputHighPassZeros, ilbc::kOutputHighPassPoles);
  // Each filter runs over the whole signal in place, and its memory starts at rest as in a fresh
  // codec.
  encoder_side.Process(out.data(), static_cast<int>(out.size()), out.data());
  decoder_side.Process(out.data(), static_cast<int>(out.size()), out.data());
  return out;
}

// SNR (dB) of `decoded`, `delay` samples late, against `reference` after its first 100 ms.
double Snr(const std::vector<float> &reference, const std::vector<int16_t> &decoded, int delay) {
  double signal = 0, noise = 0;
  // Starting at sample 800 keeps the codec's settling out of the measure. Both bounds are needed
  // because the decoded signal is shifted and may be shorter than the reference.
  for (size_t n = 800; n + delay < decoded.size() && n < reference.size(); ++n) {
    const double error = reference[n] - decoded[n + delay];
    signal += reference[n] * reference[n];
    noise += error * error;
  }
  // The floor of 1 on the noise avoids dividing by zero when the signals match exactly. A noise
  // energy of a hundredth of the signal's gives 20 dB.
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

std::vector<int16_t> Tone(double hz, double amplitude, double seconds) {
  test::SignalMix mix;
  mix.tone_hz = hz;
  mix.tone_amplitude = amplitude;
  return test::MakeSignal(mix, 8000, seconds);
}

TEST(IlbcInterfaceTest, CodedSignalsComeBackWithinTheirSnr) {
  struct Case {
    const char *name;
    std::vector<int16_t> input;
    double min_snr_db[2]; // 20 ms, 30 ms
  };
  // Each pair of limits is a floor in dB. Noise has a far lower one than the talkers and tones,
  // because a waveform match is much harder without a repeating pattern.
  const Case cases[] = {
      {"talker", test::MakeSignal(test::Talker(9000), 8000, 2), {20, 17}},
      {"quiet talker", test::MakeSignal(test::Talker(300, 3), 8000, 2), {20, 17}},
      {"1 kHz tone", Tone(1000, 8000, 2), {20, 20}},
      {"350 Hz tone", Tone(350, 12000, 2), {20, 20}},
      {"noise", test::MakeSignal(test::Noise(2000), 8000, 2), {3, 3}},
  };
  for (const Case &c : cases) {
    // Follows the mode loop, so it picks the 20 ms limit first and then the 30 ms one.
    int column = 0;
    for (const Mode &mode : {k20Ms, k30Ms}) {
      const std::vector<uint8_t> stream = Encode(mode, c.input);
      Decoder decoder = MakeDecoder(mode);
      const std::vector<int16_t> decoded =
          Decode(decoder.get(), stream.data(), stream.size(), mode.bytes);
      // The division rounds down to whole frames: 16000 samples give 100 short frames, but only 66
      // long ones, or 15840 samples. ASSERT stops here because an SNR over a wrong length would
      // mean little.
      ASSERT_EQ(c.input.size() / mode.samples * mode.samples, decoded.size()) << c.name;
      const double snr = Snr(HighPassed(c.input), decoded, mode.delay);
      EXPECT_GT(snr, c.min_snr_db[column]) << c.name << ", " << mode.frame_ms << " ms";
      ++column;
    }
  }
}

TEST(IlbcInterfaceTest, SilenceStaysSilent) {
  for (const Mode &mode : {k20Ms, k30Ms}) {
    // One second at 8000 Hz; in 30 ms frames that is 33 whole frames, the last 80 samples staying
    // uncoded.
    const std::vector<int16_t> silence(8000, 0);
    Decoder decoder = MakeDecoder(mode);
    const std::vector<uint8_t> stream = Encode(mode, silence);
    for (int16_t sample : Decode(decoder.get(), stream.data(), stream.size(), mode.bytes))
      ASSERT_LE(std::abs(sample), 2) << mode.frame_ms;
  }
}

// The decoder takes each frame by its length: a 20 ms decoder given 50-byte frames decodes
// them as a fresh 30 ms decoder would, and back.
TEST(IlbcInterfaceTest, EachFrameIsDecodedInTheModeOfItsLength) {
  const std::vector<int16_t> input = test::MakeSignal(test::Talker(8000), 8000, 0.6);
  // All four pairings run, so the two where the modes agree serve as a check that no needless
  // restart changes the output.
  for (const Mode &set : {k20Ms, k30Ms}) {
    for (const Mode &sent : {k20Ms, k30Ms}) {
      const std::vector<uint8_t> stream = Encode(sent, input);
      Decoder switched = MakeDecoder(set);
      Decoder fresh = MakeDecoder(sent);
      // Exact equality is possible because a change of shape resets the decoder, leaving no trace
      // of the mode it was set to.
      EXPECT_EQ(Decode(fresh.get(), stream.data(), stream.size(), sent.bytes),
                Decode(switched.get(), stream.data(), stream.size(), sent.bytes))
          << "set to " << set.frame_ms << " ms, sent " << sent.frame_ms << " ms";
    }
  }
  // A stream that changes mode midway: the switch starts the decoder afresh in the new mode.
  const std::vector<uint8_t> first = Encode(k30Ms, input);
  const std::vector<uint8_t> second = Encode(k20Ms, input);
  Decoder decoder = MakeDecoder(k30Ms);
  // The output is dropped; the call is there to fill the decoder with 30 ms history. Any state
  // that survived the switch could show up as a difference below.
  Decode(decoder.get(), first.data(), first.size(), k30Ms.bytes);
  Decoder fresh = MakeDecoder(k20Ms);
  EXPECT_EQ(Decode(fresh.get(), second.data(), second.size(), k20Ms.bytes),
            Decode(decoder.get(), second.data(), second.size(), k20Ms.bytes));
}

// RFC 3952 packets of several frames decode as their frames one by one.
TEST(IlbcInterfaceTest, PayloadsOfSeveralFramesDecodeFrameByFrame) {
  // 0.72 s is 5760 samples, which is 36 short or 24 long frames. Both counts divide by 2 and by 3,
  // so the packets come out whole.
  const std::vector<int16_t> input = test::MakeSignal(test::Talker(8000), 8000, 0.72);
  for (const Mode &mode : {k20Ms, k30Ms}) {
    const std::vector<uint8_t> stream = Encode(mode, input);
    Decoder one_by_one = MakeDecoder(mode);
    const std::vector<int16_t> expected =
        Decode(one_by_one.get(), stream.data(), stream.size(), mode.bytes);
    for (int per_packet : {2, 3}) {
      // A new decoder for each packet size, because the stream must start from the same fresh
      // state as the expected output.
      Decoder decoder = MakeDecoder(mode);
      const std::vector<int16_t> decoded =
          Decode(decoder.get(), stream.data(), stream.size(), mode.bytes * per_packet);
      ASSERT_EQ(per_packet * mode.samples,
                Ilbc_DecodedSamples(decoder.get(), stream.data(),
                                    static_cast<int16_t>(mode.bytes * per_packet)));
      // Compares as much as was decoded, so a last packet that did not fill up would shorten the
      // comparison rather than read past the expected samples.
      EXPECT_EQ(std::vector<int16_t>(expected.begin(), expected.begin() + decoded.size()), decoded)
          << mode.frame_ms << " ms, " << per_packet << " frames";
    }
  }
}

TEST(IlbcInterfaceTest, InitsAndCountsRefuseWhatTheyCannotCode) {
  Encoder encoder(Ilbc_CreateEnc());
  Decoder decoder(Ilbc_CreateDec());
  // 40 and 60 are whole multiples of a mode's length and are refused all the same: the setup calls
  // take the length of one frame, not of a packet.
  for (int16_t frame_ms : {0, 10, 25, 40, 60, -20}) {
    EXPECT_EQ(-1, Ilbc_EncoderInit(encoder.get(), frame_ms)) << frame_ms;
    EXPECT_EQ(-1, Ilbc_DecoderInit(decoder.get(), frame_ms)) << frame_ms;
  }
  EXPECT_EQ(-1, Ilbc_EncoderInit(nullptr, 20));
  EXPECT_EQ(-1, Ilbc_DecoderInit(nullptr, 30));
  EXPECT_EQ(-1, Ilbc_DecoderInit30Ms(nullptr));
  // The counts below are judged against 160-sample frames, so the mode has to be set first; a new
  // instance would expect 240.
  ASSERT_EQ(0, Ilbc_EncoderInit(encoder.get(), 20));
  std::vector<int16_t> samples(480, 100);
  uint8_t payload[3 * kIlbc20MsFrameBytes];
  // 159 and 161 miss a frame by one sample, 240 is a frame of the other mode only, and -160 has no
  // remainder but is negative.
  for (int16_t count : {0, 80, 159, 161, 240, -160})
    EXPECT_EQ(-1, Ilbc_Encode(encoder.get(), samples.data(), count, payload)) << count;
  // 480 samples are three frames, exactly what the payload buffer has room for.
  EXPECT_EQ(3 * kIlbc20MsFrameBytes, Ilbc_Encode(encoder.get(), samples.data(), 480, payload));
  EXPECT_EQ(-1, Ilbc_Encode(encoder.get(), nullptr, 160, payload));
  EXPECT_EQ(-1, Ilbc_Encode(nullptr, samples.data(), 160, payload));
}

// Lengths the decoder refuses, and the decoded-samples query agreeing with the decode entry on
// every length: never more samples than the decoding side's bound.
TEST(IlbcInterfaceTest, DecodedSamplesQueryAgreesWithTheDecoderOnEveryLength) {
  Decoder decoder = MakeDecoder(k30Ms);
  // The fixed seed makes the run repeatable.
  std::mt19937 random(5);
  std::vector<uint8_t> payload(2000);
  for (uint8_t &byte : payload)
    byte = static_cast<uint8_t>(random());
  std::vector<int16_t> samples(kMaxDecodedSamples);
  // One decoder goes through all lengths, so it also switches between the modes many times on its
  // way.
  for (int length = 0; length <= 1400; ++length) {
    int16_t speech_type;
    // Asked before decoding, as a caller sizing its buffer would. The query leaves the decoder's
    // state alone.
    const int16_t expected =
        Ilbc_DecodedSamples(decoder.get(), payload.data(), static_cast<int16_t>(length));
    const int16_t got = Ilbc_Decode(decoder.get(), payload.data(), static_cast<int16_t>(length),
                                    samples.data(), &speech_type);
    ASSERT_EQ(expected, got) << length;
    ASSERT_LE(got, kMaxDecodedSamples) << length;
    // Tested in one direction only: a length that is no multiple must be refused, but a multiple
    // may be refused too when its samples exceed the bound.
    const bool frames = length > 0 && (length % 38 == 0 || length % 50 == 0);
    if (!frames) {
      ASSERT_EQ(-1, got) << length;
    }
  }
  EXPECT_EQ(160, Ilbc_DecodedSamples(decoder.get(), payload.data(), 38));
  EXPECT_EQ(240, Ilbc_DecodedSamples(decoder.get(), payload.data(), 50));
  EXPECT_EQ(-1, Ilbc_DecodedSamples(decoder.get(), payload.data(), 101));
  // speech_type may be null, so these two refusals come from the null decoder and the null payload
  // alone.
  EXPECT_EQ(-1, Ilbc_Decode(nullptr, payload.data(), 38, samples.data(), nullptr));
  EXPECT_EQ(-1, Ilbc_Decode(decoder.get(), nullptr, 38, samples.data(), nullptr));
  EXPECT_EQ(-1, Ilbc_DecodedSamples(nullptr, payload.data(), 38));
}

// Random frames of both lengths decode to bounded audio and leave the decoder able to decode a
// real stream as well as a fresh one after it has settled.
TEST(IlbcInterfaceTest, RandomFramesDecodeAndTheDecoderRecovers) {
  const std::vector<int16_t> input = test::MakeSignal(test::Talker(8000), 8000, 1.2);
  for (const Mode &mode : {k20Ms, k30Ms}) {
    Decoder decoder = MakeDecoder(mode);
    // Seeded by the frame length, so each mode gets its own but repeatable bytes.
    std::mt19937 random(mode.frame_ms);
    std::vector<uint8_t> garbage(200 * mode.bytes);
    for (uint8_t &byte : garbage)
      byte = static_cast<uint8_t>(random());
    // Refused payloads would add nothing to the output, so the full size shows that all 200 frames
    // were accepted, whether decoded or concealed.
    EXPECT_EQ(200u * mode.samples,
              Decode(decoder.get(), garbage.data(), garbage.size(), mode.bytes).size());
    const std::vector<uint8_t> stream = Encode(mode, input);
    // The same decoder goes on without a new setup, so whatever the random frames left in its
    // filters and histories is still there. Snr skips the first 800 samples, which is the time it
    // has to settle.
    const std::vector<int16_t> after =
        Decode(decoder.get(), stream.data(), stream.size(), mode.bytes);
    const double snr = Snr(HighPassed(input), after, mode.delay);
    // Lower than the 20 and 17 dB asked of a fresh decoder on a similar talker, which leaves room
    // for leftover effects.
    EXPECT_GT(snr, 12) << mode.frame_ms << " ms";
  }
}

// A frame whose empty-frame bit is set is concealed: after voiced frames it continues the
// sound, and a run of them fades to silence.
TEST(IlbcInterfaceTest, EmptyFramesAreConcealedAndFadeOut) {
  const std::vector<int16_t> input = Tone(400, 8000, 0.6);
  for (const Mode &mode : {k20Ms, k30Ms}) {
    std::vector<uint8_t> stream = Encode(mode, input);
    Decoder decoder = MakeDecoder(mode);
    // Fills the lag, excitation and filter that the concealment works from; the samples themselves
    // are not needed.
    Decode(decoder.get(), stream.data(), stream.size(), mode.bytes);
    std::vector<uint8_t> empty(stream.end() - mode.bytes, stream.end());
    // The flag is written after all classes and is the payload's last bit, which in
    // most-significant-first order is the lowest bit of the last byte. The other values stay
    // valid, so the flag alone triggers the concealment.
    empty.back() |= 1;
    std::vector<double> levels;
    // Twelve losses in a row cover 240 ms in one mode and 360 ms in the other.
    for (int lost = 0; lost < 12; ++lost) {
      const std::vector<int16_t> out =
          Decode(decoder.get(), empty.data(), empty.size(), mode.bytes);
      levels.push_back(test::PowerDb(out, 0, out.size()));
    }
    // Only the first and last levels are checked, which leaves the shape of the fade between them
    // open.
    EXPECT_GT(levels[0], -30) << mode.frame_ms << " ms: the first concealed frame continues";
    EXPECT_LT(levels.back(), -80) << mode.frame_ms << " ms: long losses end in silence";
  }
}

// The decoding side's loss entry writes nothing and forgets the enhancer's history: what
// follows decodes as after a gap in the enhancer's input, and the next frames go on normally.
TEST(IlbcInterfaceTest, LossEntryWritesNothingAndForgetsTheEnhancerHistory) {
  const std::vector<int16_t> input = test::MakeSignal(test::Talker(8000), 8000, 1.2);
  for (const Mode &mode : {k20Ms, k30Ms}) {
    const std::vector<uint8_t> stream = Encode(mode, input);
    // Dividing by the frame size first rounds to whole frames: 60 frames of 38 bytes split at
    // 1140, where halving the bytes alone could cut a frame in two for an odd count.
    const size_t half = stream.size() / mode.bytes / 2 * mode.bytes;
    // Two decoders share the same history up to the split, so a later difference can come only
    // from the loss entry.
    Decoder with_loss = MakeDecoder(mode);
    Decoder without = MakeDecoder(mode);
    Decode(with_loss.get(), stream.data(), half, mode.bytes);
    Decode(without.get(), stream.data(), half, mode.bytes);
    int16_t untouched[kIlbc30MsFrameSamples];
    // A marker value in the buffer would reveal a write by the loss entry.
    std::fill(untouched, untouched + kIlbc30MsFrameSamples, 1234);
    EXPECT_EQ(0, Ilbc_NoteLoss(with_loss.get(), untouched, 1));
    EXPECT_EQ(1234, untouched[0]);
    const std::vector<int16_t> a =
        Decode(with_loss.get(), stream.data() + half, stream.size() - half, mode.bytes);
    const std::vector<int16_t> b =
        Decode(without.get(), stream.data() + half, stream.size() - half, mode.bytes);
    // Without this check an entry that did nothing would pass, since both decoders would then
    // agree on every sample.
    EXPECT_NE(std::vector<int16_t>(a.begin(), a.begin() + mode.samples),
              std::vector<int16_t>(b.begin(), b.begin() + mode.samples))
        << mode.frame_ms << " ms: the enhancer saw its history gone";
    // The measure starts a frame after the loss, and Snr skips a further 100 ms, so the two only
    // have to come close again, not match. Both outputs lag equally, hence the delay of 0.
    const double tail_snr = Snr(std::vector<float>(b.begin() + mode.samples, b.end()),
                                std::vector<int16_t>(a.begin() + mode.samples, a.end()), 0);
    EXPECT_GT(tail_snr, 10) << mode.frame_ms << " ms";
  }
  EXPECT_EQ(-1, Ilbc_NoteLoss(nullptr, nullptr, 1));
}

} // namespace
} // namespace webrtc
