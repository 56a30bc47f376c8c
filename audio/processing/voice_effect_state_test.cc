/*
 * Drives a voice-effect state directly, or through an AudioEffectContext, with signals made in
 * code, and checks the output sample by sample or by the strength of single tones. Call lengths
 * matter here: work is done in hops of 128 samples, so calls of 160 leave a remainder, and one
 * state has to carry it from call to call. The tests that measure tones or gain read only the end
 * of the output, after the effects have settled.
 */
#include "audio/processing/voice_effect_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/processing/audio_effect_context.h"
#include "audio/processing/voice_effect_kind.h"
#include "testing/test_signals.h"

namespace webrtc {
namespace {

// A sawtooth that climbs 37 per sample and wraps within -10000 to 10000. It depends only on start
// + i, so Ramp(160, 160) carries on where Ramp(160, 0) ends, and a sample from the wrong place
// shows as a wrong value.
std::vector<int16_t> Ramp(int length, int start) {
  std::vector<int16_t> samples(length);
  for (int i = 0; i < length; ++i)
    samples[i] = static_cast<int16_t>((start + i) * 37 % 20001 - 10000);
  return samples;
}

using test::ToneAmplitude;

TEST(VoiceEffectProcessTest, NoEffectAtFactorOneLeavesTheSamplesAloneWithoutDelay) {
  auto state = std::make_unique<VoiceEffectState>();
  const int32_t kinds[3] = {0, 0, 0};
  std::vector<int16_t> samples = Ramp(160, 0);
  VoiceEffectProcess(state.get(), samples.data(), 160, 16000, kinds, 1.0f);
  EXPECT_EQ(Ramp(160, 0), samples);
  // A fill of 0 shows that the queue was not brought into play; padding left in it would delay
  // later calls.
  EXPECT_EQ(0, state->fill);
}

// Echo at 16 kHz repeats after 800 samples, beyond these calls, so each processed sample is
// half its input.
TEST(VoiceEffectProcessTest, SecondCallReturnsTheHopOfPaddingFirst) {
  auto state = std::make_unique<VoiceEffectState>();
  const int32_t kinds[3] = {kEffectEcho, 0, 0};
  // The second ramp opens with 160 * 37 - 10000 = -4080, so it cannot pass for the first, which
  // opens with -10000. The expected halves are integer divisions that round toward zero: -9963
  // gives -4981.
  const std::vector<int16_t> first_in = Ramp(160, 0), second_in = Ramp(160, 160);
  std::vector<int16_t> first = first_in, second = second_in;
  VoiceEffectProcess(state.get(), first.data(), 160, 16000, kinds, 1.0f);
  VoiceEffectProcess(state.get(), second.data(), 160, 16000, kinds, 1.0f);
  for (int i = 0; i < 160; ++i)
    ASSERT_EQ(first_in[i] / 2, first[i]) << "first call, sample " << i;
  for (int i = 0; i < 128; ++i)
    ASSERT_EQ(0, second[i]) << "padding, sample " << i;
  for (int i = 128; i < 160; ++i)
    ASSERT_EQ(second_in[i - 128] / 2, second[i]) << "second call, sample " << i;
}

TEST(VoiceEffectProcessTest, LongCallsGoInPiecesTheQueueHolds) {
  const int32_t kinds[3] = {kEffectEcho, kEffectFlanger, kEffectMoorerReverb};
  auto whole = std::make_unique<VoiceEffectState>();
  auto pieces = std::make_unique<VoiceEffectState>();
  std::vector<int16_t> once = Ramp(5000, 0), in_pieces = once;
  VoiceEffectProcess(whole.get(), once.data(), 5000, 16000, kinds, 1.5f);
  int done = 0;
  // Five calls of 896 and one of 520 make 5000. 896 is the queue's 1024 less one hop of 128.
  // Cutting the call up by hand has to give the same samples as one long call, effect memory and
  // pitch change included.
  for (int length : {896, 896, 896, 896, 896, 520}) {
    VoiceEffectProcess(pieces.get(), in_pieces.data() + done, length, 16000, kinds, 1.5f);
    done += length;
  }
  EXPECT_EQ(in_pieces, once);
  // Rules out a pass in which both runs simply left the samples alone.
  EXPECT_NE(Ramp(5000, 0), once);
}

TEST(VoiceEffectProcessTest, OldPhoneKeepsTheTelephoneBand) {
  const int rate = 16000;
  auto state = std::make_unique<VoiceEffectState>();
  const int32_t kinds[3] = {kEffectOldPhone, 0, 0};
  // Three tones of 3000 add up to 9000 at most, far inside 16 bits, so the input has no clipping
  // to add tones of its own.
  std::vector<int16_t> samples(3 * rate);
  for (int i = 0; i < 3 * rate; ++i)
    samples[i] = static_cast<int16_t>(3000 * (std::sin(2 * M_PI * 100 * i / rate) +
                                              std::sin(2 * M_PI * 1000 * i / rate) +
                                              std::sin(2 * M_PI * 5000 * i / rate)));
  for (int start = 0; start < 3 * rate; start += 160)
    VoiceEffectProcess(state.get(), samples.data() + start, 160, rate, kinds, 1.0f);
  // Only the last of the three seconds is measured. One second holds whole cycles of all three
  // tones, so they do not leak into each other's reading. The factor of 100 below is 40 dB.
  const double kept = ToneAmplitude(samples, 2 * rate, rate, 1000, rate);
  EXPECT_GT(kept, 500);
  EXPECT_GT(kept, 100 * ToneAmplitude(samples, 2 * rate, rate, 100, rate));
  EXPECT_GT(kept, 100 * ToneAmplitude(samples, 2 * rate, rate, 5000, rate));
}

// A quiet talker (bursts of four harmonics at about -30 dBFS, a new pitch every half second, over
// faint noise) is brought up by the leveller, by at most +10 dB, once its peak followers have
// decayed to the talker's peaks.
TEST(VoiceEffectProcessTest, LevellerLiftsAQuietTalkerByUpToTenDecibels) {
  const int rate = 16000;
  const int length = 40 * rate;
  const double pitches[] = {180, 230, 290, 210, 260, 320, 200};
  std::vector<int16_t> input(length);
  uint32_t noise = 1;
  for (int i = 0; i < length; ++i) {
    // Unsigned arithmetic wraps by definition, so the noise is the same on each run; below it is
    // brought into -20 to 20.
    noise = noise * 1103515245u + 12345u;
    // Each half second has 4800 samples of speech and then 3200 of noise alone.
    const bool talking = i % (rate / 2) < rate * 3 / 10;
    const double f0 = pitches[(i / (rate / 2)) % 7];
    double voice = 0;
    for (int h = 1; h <= 4 && talking; ++h)
      voice += 350 * std::sin(2 * M_PI * f0 * h * i / rate);
    input[i] = static_cast<int16_t>(voice + static_cast<int>(noise >> 16) % 41 - 20);
  }
  std::vector<int16_t> output = input;
  auto state = std::make_unique<VoiceEffectState>();
  const int32_t kinds[3] = {kEffectOldPhone, 0, 0};
  for (int start = 0; start < length; start += 160)
    VoiceEffectProcess(state.get(), output.data() + start, 160, rate, kinds, 1.0f);
  // The last burst, 1024 samples late (the queue's hop and the transform's 896).
  const int burst = length - rate / 2 + rate / 20;
  // burst is 632800, 50 ms into half second number 79, whose pitch is pitches[79 % 7] = 290. The
  // 200 ms window stays inside the 300 ms of speech, and the second harmonic, 580 Hz, makes 116
  // whole cycles in it.
  const int span = rate / 5;
  const double f0 = pitches[(burst / (rate / 2)) % 7];
  const double gain_db = 20 * std::log10(ToneAmplitude(output, burst + 1024, span, 2 * f0, rate) /
                                         ToneAmplitude(input, burst, span, 2 * f0, rate));
  EXPECT_GT(gain_db, 7.0);
  EXPECT_LT(gain_db, 10.5);
}

TEST(VoiceEffectProcessTest, TrollVoiceSwingsTheFactorOverFortyHops) {
  auto state = std::make_unique<VoiceEffectState>();
  const int32_t kinds[3] = {0, kEffectTrollVoice, 0};
  // Each call is exactly one hop, so the factor can be read after each step of its swing. The
  // start values 10 and 0 lie outside the swing, so the first reading replaces both.
  std::vector<int16_t> hop(128, 100);
  float lowest = 10, highest = 0;
  for (int i = 0; i < 41; ++i) {
    VoiceEffectProcess(state.get(), hop.data(), 128, 16000, kinds, 1.0f);
    lowest = std::min(lowest, state->transform.pitch_factor());
    highest = std::max(highest, state->transform.pitch_factor());
  }
  EXPECT_NEAR(0.9f, lowest, 0.005f);
  EXPECT_NEAR(1.1f, highest, 0.005f);
}

TEST(VoiceEffectProcessTest, RateChangeRestartsOnlyTheLeveller) {
  auto state = std::make_unique<VoiceEffectState>();
  const int32_t kinds[3] = {kEffectEcho, 0, 0};
  std::vector<int16_t> first = Ramp(160, 0), second = Ramp(80, 160);
  const std::vector<int16_t> second_in = second;
  VoiceEffectProcess(state.get(), first.data(), 160, 16000, kinds, 1.0f);
  // These 80 samples are fewer than the 128 of padding, so the whole call returns silence. A fresh
  // queue would return the call's own halved samples instead, as the first call does in the test
  // of the second call above.
  VoiceEffectProcess(state.get(), second.data(), 80, 8000, kinds, 1.0f);
  EXPECT_EQ(8000, state->leveller.sample_rate_hz());
  // The queued hop of padding comes out first: the queue was kept.
  for (int i = 0; i < 80; ++i)
    ASSERT_EQ(0, second[i]) << i;
}

// Choruses on two threads at once, each on its own random walk.
TEST(VoiceEffectProcessTest, ChorusesOnTwoThreads) {
  // Each run has its own context and samples. There are no expectations: the test passes when both
  // runs finish.
  auto run = [] {
    AudioEffectContext context;
    context.Init();
    context.kinds[0] = kEffectChorus;
    std::vector<int16_t> samples = Ramp(480, 0);
    for (int i = 0; i < 50; ++i)
      context.Process(samples.data(), 480, 48000);
    context.Release();
  };
  std::thread other(run);
  run();
  // Joined before `other` goes out of scope, since destroying a joinable std::thread ends the
  // program.
  other.join();
}

TEST(AudioEffectContextTest, ProcessesOnlyAfterInit) {
  AudioEffectContext context;
  std::vector<int16_t> samples = Ramp(160, 0);
  // A kind set before Init has no effect and is lost: Process leaves the ramp alone, and Init puts
  // the kinds back to 0. Effects therefore have to be chosen after Init.
  context.kinds[0] = kEffectFullWaveRectifier;
  context.Process(samples.data(), 160, 16000);
  EXPECT_EQ(Ramp(160, 0), samples);
  context.Init();
  EXPECT_EQ(0, context.kinds[0]);
  EXPECT_EQ(1.0f, context.level);
  context.kinds[0] = kEffectFullWaveRectifier;
  context.Process(samples.data(), 160, 16000);
  // The ramp's first value, -10000, comes back as 10000 in the very first output sample.
  EXPECT_EQ(std::abs(Ramp(160, 0)[0]), samples[0]);
}

} // namespace
} // namespace webrtc
