/*
 * Checks noise suppression through a whole AudioProcessingImpl, so that settings, debug records
 * and processing are covered together. The fixture gives each test a freshly initialised module,
 * and noise_ is the interface through which the tests change it. Synthetic signals go through
 * RunCapture, and the output is judged in two ways: by its power in chosen parts of the talker's
 * period, and by exact equality with a bare core fed the same blocks.
 */
#include "audio/processing/noise_suppression_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_voice_cores.h"
#include "audio/processing/noise_suppression_core.h"
#include "audio/processing/resampler.h"
#include "audio/processing/test_capture.h"
#include "testing/test_signals.h"

namespace webrtc {
namespace {

using test::MakeSignal;
using test::PowerDb;
using test::RunCapture;

constexpr double kTalkerAmplitude = 3000;
constexpr double kNoiseRms = 300;

class NoiseSuppressionImplTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(nullptr, NoiseSuppressionCore::Get()) << "webrtc-audio-processing is installed";
    module_ = std::make_unique<AudioProcessingImpl>(Resampler::Create());
    ASSERT_EQ(0, module_->Initialize());
    noise_ = module_->noise_suppression();
  }

  std::unique_ptr<AudioProcessingImpl> module_;
  NoiseSuppression *noise_ = nullptr;
};

// The talker's syllables repeat every 250 ms: sounding in the first half, silent in the second.
// Power over the part of each period from `from` to `to` seconds, over the last half.
double SyllablePowerDb(const std::vector<int16_t> &samples, int rate, double from, double to) {
  std::vector<int16_t> picked;
  // The first half is skipped so that the suppressor's adaptation at the start does not count: of
  // a 3 s signal, 1.5 s remain, or six periods.
  for (size_t i = samples.size() / 2; i < samples.size(); ++i) {
    // At 16000 Hz, sample 26000 lies at 1.625 s, which is six whole periods and 0.125 s, so its
    // phase is 0.125.
    const double phase = std::fmod(static_cast<double>(i) / rate, 0.25);
    if (phase >= from && phase < to)
      picked.push_back(samples[i]);
  }
  return PowerDb(picked, 0, picked.size());
}

// The window lies inside the silent half, 0.125 to 0.25 s, with 15 ms left after the syllable ends
// and 10 ms before the next begins, so that the edges of speech do not count as noise.
double NoiseFloorDb(const std::vector<int16_t> &samples, int rate) {
  return SyllablePowerDb(samples, rate, 0.14, 0.24);
}

// Stays within the sounding half, which ends at 0.125 s; the 30 ms at each end leave out onset and
// decay.
double TalkerDb(const std::vector<int16_t> &samples, int rate) {
  return SyllablePowerDb(samples, rate, 0.03, 0.095);
}

// The bare core on the same blocks.
std::vector<int16_t> BareSuppression(std::vector<int16_t> samples, int rate, int level) {
  test::BareVoiceCores::Setup setup;
  setup.noise = true;
  setup.noise_policy = level;
  test::BareVoiceCores bare(rate, setup);
  // Each step is one 10 ms block, 160 samples at 16000 Hz, suppressed in place; a tail shorter
  // than a block would stay as it was.
  for (size_t at = 0; at + rate / 100 <= samples.size(); at += rate / 100)
    bare.ProcessCapture(samples.data() + at);
  return samples;
}

TEST_F(NoiseSuppressionImplTest, LevelOutsideZeroToThreeIsRefusedButRecorded) {
  const std::string path = ::testing::TempDir() + "noise_suppression_impl_test.dbg";
  ASSERT_EQ(0, module_->StartDebugRecording(path.c_str()));
  for (int level : {-1, 4})
    EXPECT_EQ(-6, noise_->set_level(static_cast<NoiseSuppression::Level>(level))) << level;
  EXPECT_EQ(NoiseSuppression::kModerate, noise_->level());
  EXPECT_EQ(0, noise_->set_level(NoiseSuppression::kVeryHigh));
  EXPECT_EQ(NoiseSuppression::kVeryHigh, noise_->level());
  ASSERT_EQ(0, module_->StopDebugRecording());

  using C = audioproc::Configure;
  const std::vector<C> records = test::ConfigureRecords(path);
  // One record from the start of recording and one for each of the three set_level calls, the
  // refused ones included.
  ASSERT_EQ(4u, records.size());
  EXPECT_EQ(1, records[0].value(C::kNoiseSuppressionLevel)) << "the start record";
  const int passed[] = {-1, 4, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(1u << C::kNoiseSuppressionLevel, records[i + 1].mask()) << i;
    EXPECT_EQ(passed[i], records[i + 1].value(C::kNoiseSuppressionLevel)) << i;
  }
}

// White noise under a talker: each level lowers the floor between syllables by at least its
// bound and keeps the syllables' level, as the bare core does on the same blocks (at 32 kHz on
// both bands).
TEST_F(NoiseSuppressionImplTest, EachLevelLowersTheNoiseFloorAndKeepsTheTalker) {
  struct Case {
    int rate;
    int level;
    double min_reduction_db;
  };
  const Case cases[] = {
      {16000, 0, 4}, {16000, 1, 9}, {16000, 2, 14}, {16000, 3, 17},
      {8000, 1, 9},  {8000, 3, 17}, {32000, 1, 9},  {32000, 3, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz level " << c.level);
    ASSERT_EQ(0, module_->set_sample_rate_hz(c.rate));
    ASSERT_EQ(0, noise_->set_level(static_cast<NoiseSuppression::Level>(c.level)));
    ASSERT_EQ(0, noise_->Enable(true));
    const std::vector<int16_t> talker = MakeSignal(test::Talker(kTalkerAmplitude), c.rate, 3);
    test::SignalMix noisy_talker = test::Noise(kNoiseRms, 7);
    noisy_talker.talker_amplitude = kTalkerAmplitude;
    const std::vector<int16_t> input = MakeSignal(noisy_talker, c.rate, 3);
    const test::CaptureRun run = RunCapture(*module_, input, c.rate, 1);
    EXPECT_GT(NoiseFloorDb(input, c.rate) - NoiseFloorDb(run.output, c.rate), c.min_reduction_db);
    EXPECT_NEAR(TalkerDb(talker, c.rate), TalkerDb(run.output, c.rate), 2.0);
    if (c.rate != 32000) { // the bare reference has no band split
      EXPECT_EQ(BareSuppression(input, c.rate, c.level), run.output);
    }
    // Turned off so that the next case's Enable(true) is a change from off to on, which is when
    // ProcessingComponent initialises its handles.
    ASSERT_EQ(0, noise_->Enable(false));
  }
}

TEST_F(NoiseSuppressionImplTest, StereoChannelsAreSuppressedApart) {
  ASSERT_EQ(0, module_->set_num_channels(2, 2));
  ASSERT_EQ(0, noise_->Enable(true));
  const std::vector<int16_t> noisy = MakeSignal(test::Noise(kNoiseRms, 7), 16000, 2);
  const std::vector<int16_t> silent(noisy.size(), 0);
  const test::CaptureRun run = RunCapture(*module_, test::Interleave(noisy, silent), 16000, 2);
  std::vector<int16_t> left, right;
  for (size_t i = 0; i < run.output.size(); i += 2) {
    left.push_back(run.output[i]);
    right.push_back(run.output[i + 1]);
  }
  // Level 1 is the default kModerate, which this test leaves alone. An exact match with a mono run
  // of the noise shows that the silent channel has no influence on the left one.
  EXPECT_EQ(BareSuppression(noisy, 16000, 1), left);
  EXPECT_EQ(silent, right);
}

} // namespace
} // namespace webrtc
