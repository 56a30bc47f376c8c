/*
 * Runs the gain control inside a whole processing module and checks it against bare cores, a debug
 * recording and measured signal power. The fixture builds a module for each test; a test then sets
 * the mode, enables the component and passes a signal through RunCapture. RunCapture works in 10
 * ms blocks and calls the test's hook with the block index before it processes that block, so the
 * hook is the place to set the analog level or feed the far end. Power is compared over the end of
 * a signal, once the gain has settled.
 */
#include "audio/processing/gain_control_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_voice_cores.h"
#include "audio/processing/gain_control_core.h"
#include "audio/processing/resampler.h"
#include "audio/processing/test_capture.h"
#include "media/audio_frame.h"
#include "testing/test_signals.h"

namespace webrtc {
namespace {

using test::MakeSignal;
using test::PowerDb;
using test::RunCapture;
using test::SignalMix;

class GainControlImplTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so a machine without the core library reports
    // this one message.
    ASSERT_NE(nullptr, GainControlCore::Get()) << "webrtc-audio-processing is installed";
    module_ = std::make_unique<AudioProcessingImpl>(Resampler::Create());
    ASSERT_EQ(0, module_->Initialize());
    gain_ = module_->gain_control();
  }

  std::unique_ptr<AudioProcessingImpl> module_;
  // Borrowed from `module_`, so it is valid only while that module lives.
  GainControl *gain_ = nullptr;
};

// Turns on the gain stage alone and leaves the other fields at their defaults, to match a module
// where just the gain control is enabled.
test::BareVoiceCores::Setup GainOnly(GainControlCoreMode mode) {
  test::BareVoiceCores::Setup setup;
  setup.gain = true;
  setup.gain_mode = mode;
  return setup;
}

// `target`, `gain` and `limiter` follow the last accepted case, starting from the defaults 3, 9
// and true. The four refused cases come first, so the getters must still give those defaults;
// after {31, 90, false} they must give the new values. The cases sit on the edges of the ranges
// 0..31 and 0..90.
TEST_F(GainControlImplTest, SettersRefuseOutOfRangeValuesAndKeepTheOldOnes) {
  struct Case {
    int target, gain;
    bool limiter;
    int result;
  };
  const Case cases[] = {
      {32, 9, true, -6},  {3, 91, true, -6}, {-1, 9, true, -6}, {3, -1, false, -6},
      {31, 90, false, 0}, {0, 0, true, 0},   {7, 0, true, 0},
  };
  int target = 3, gain = 9;
  bool limiter = true;
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, gain_->set_config(c.target, c.gain, c.limiter))
        << c.target << "/" << c.gain;
    if (c.result == 0) {
      target = c.target;
      gain = c.gain;
      limiter = c.limiter;
    }
    EXPECT_EQ(target, gain_->target_level_dbfs()) << c.target << "/" << c.gain;
    EXPECT_EQ(gain, gain_->compression_gain_db()) << c.target << "/" << c.gain;
    EXPECT_EQ(limiter, gain_->is_limiter_enabled()) << c.target << "/" << c.gain;
  }
  EXPECT_EQ(-6, gain_->set_mode(static_cast<GainControl::Mode>(3)));
  EXPECT_EQ(GainControl::kAdaptiveAnalog, gain_->mode());
  // -1 and 256 lie just outside the accepted range and 255 is its upper end. The component is not
  // enabled here, so the range check must not depend on that.
  for (int level : {-1, 256})
    EXPECT_EQ(-6, gain_->set_stream_analog_level(level)) << level;
  EXPECT_EQ(0, gain_->set_stream_analog_level(255));
  EXPECT_EQ(255, gain_->stream_analog_level());
}

// The settings reach the core: its configuration read back from the handle holds them.
TEST_F(GainControlImplTest, ConfigurationReachesTheCore) {
  ASSERT_EQ(0, gain_->Enable(true));
  ASSERT_EQ(0, gain_->set_config(21, 42, false));
  // Starts with values the test never sets, so a read that left the structure untouched would fail
  // the checks.
  GainControlCoreConfig config = {-1, -1, 9};
  ASSERT_EQ(0, GainControlCore::Get()->get_config(static_cast<GainControlImpl *>(gain_)->handle(0),
                                                  &config));
  EXPECT_EQ(21, config.target_level_dbfs);
  EXPECT_EQ(42, config.compression_gain_db);
  EXPECT_EQ(0, config.limiter_enable);
}

// The recording gets one record when it starts and one for each setter call, four in all. The
// refused values 32 and 300 must appear in it, which holds only if a setter writes its record
// before the range check.
TEST_F(GainControlImplTest, SettersRecordTheValuePassedBeforeCheckingIt) {
  const std::string path = ::testing::TempDir() + "gain_control_impl_test.dbg";
  ASSERT_EQ(0, module_->StartDebugRecording(path.c_str()));
  EXPECT_EQ(-6, gain_->set_config(32, 9, true));
  EXPECT_EQ(-6, gain_->set_stream_analog_level(300));
  EXPECT_EQ(0, gain_->Enable(true));
  ASSERT_EQ(0, module_->StopDebugRecording());

  using C = audioproc::Configure;
  const std::vector<C> records = test::ConfigureRecords(path);
  ASSERT_EQ(4u, records.size());
  // The start record holds the gain control's settings.
  EXPECT_TRUE(records[0].has(C::kGainControlEnabled));
  EXPECT_EQ(3, records[0].value(C::kGainControlTargetLevelDbfs));
  // The mask has one bit for each field present, so equality also proves that the record holds no
  // other setting.
  EXPECT_EQ((1u << C::kGainControlTargetLevelDbfs) | (1u << C::kGainControlCompressionGainDb) |
                (1u << C::kGainControlLimiterEnabled),
            records[1].mask());
  EXPECT_EQ(32, records[1].value(C::kGainControlTargetLevelDbfs));
  EXPECT_EQ(1u << C::kGainControlStreamAnalogLevel, records[2].mask());
  EXPECT_EQ(300, records[2].value(C::kGainControlStreamAnalogLevel));
  EXPECT_EQ(1u << C::kGainControlEnabled, records[3].mask());
  EXPECT_EQ(1, records[3].value(C::kGainControlEnabled));
}

// 0.03 s at 16 kHz is 480 samples, or three blocks of 160. Block 1 gets no level and must return
// -11: the level set for block 0 does not carry over. Block 2 works again as soon as it has its
// own.
TEST_F(GainControlImplTest, AdaptiveAnalogNeedsAnAnalogLevelForEveryBlock) {
  ASSERT_EQ(0, gain_->Enable(true));
  EXPECT_EQ(127, gain_->stream_analog_level());
  const std::vector<int16_t> input = MakeSignal({440, 1000}, 16000, 0.03);
  const test::CaptureRun run = RunCapture(*module_, input, 16000, 1, [&](int block) {
    if (block != 1)
      gain_->set_stream_analog_level(100);
  });
  EXPECT_EQ((std::vector<int>{0, -11, 0}), run.results);
}

// In adaptive analog mode a stereo capture gives the integer mean of the two channels'
// updated levels, each as a bare core proposes it for its channel.
TEST_F(GainControlImplTest, AdaptiveAnalogStereoLevelIsTheMeanOfTheChannels) {
  ASSERT_EQ(0, module_->set_num_channels(2, 2));
  ASSERT_EQ(0, gain_->Enable(true));
  const std::vector<int16_t> loud = MakeSignal(test::Talker(12000), 16000, 3);
  const std::vector<int16_t> quiet = MakeSignal(test::Talker(300, 2), 16000, 3);
  test::BareVoiceCores left(16000, GainOnly(GainControlCoreMode::kAdaptiveAnalog));
  test::BareVoiceCores right(16000, GainOnly(GainControlCoreMode::kAdaptiveAnalog));
  // The bare cores start from the same 200 that the module is given for its first block.
  left.set_level(200);
  right.set_level(200);
  std::vector<int16_t> left_block(160), right_block(160);
  const test::CaptureRun run =
      RunCapture(*module_, test::Interleave(loud, quiet), 16000, 2, [&](int block) {
        gain_->set_stream_analog_level(block == 0 ? 200 : gain_->stream_analog_level());
        // The hook runs before its block, so at block n the module's level is the result of block
        // n - 1. The bare cores therefore process block n - 1 here before the comparison, and
        // block 0 has nothing to compare. At block 1, for example, the copy starts at sample 0.
        if (block == 0)
          return;
        std::copy_n(loud.begin() + (block - 1) * 160, 160, left_block.begin());
        std::copy_n(quiet.begin() + (block - 1) * 160, 160, right_block.begin());
        left.ProcessCapture(left_block.data());
        right.ProcessCapture(right_block.data());
        // Integer division drops the half: levels of 201 and 200 give 200.
        EXPECT_EQ((left.level() + right.level()) / 2, gain_->stream_analog_level()) << block;
      });
  EXPECT_EQ(std::vector<int>(run.results.size(), 0), run.results);
  // With equal levels the mean would match even if the module used one channel for both.
  EXPECT_NE(left.level(), right.level()) << "the channels' levels moved apart";
}

// A -40 dBFS tone comes up by most of the 9 dB compression gain, exactly as the bare core
// raises it (at 32 kHz on both bands).
TEST_F(GainControlImplTest, FixedDigitalRaisesAQuietToneTowardsTheTarget) {
  ASSERT_EQ(0, gain_->set_mode(GainControl::kFixedDigital));
  ASSERT_EQ(0, gain_->Enable(true));
  for (int rate : {8000, 16000, 32000}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    ASSERT_EQ(0, module_->set_sample_rate_hz(rate));
    const std::vector<int16_t> input = MakeSignal({440, 300}, rate, 2);
    const test::CaptureRun run = RunCapture(*module_, input, rate, 1);
    // Leaves the first second out of the measurement, while the gain is still moving.
    const size_t settled = input.size() / 2;
    const double raise =
        PowerDb(run.output, settled, input.size()) - PowerDb(input, settled, input.size());
    EXPECT_GT(raise, 6.0);
    EXPECT_LT(raise, 9.5);
    if (rate == 32000) // the bare reference has no band split
      continue;
    test::BareVoiceCores bare(rate, GainOnly(GainControlCoreMode::kFixedDigital));
    std::vector<int16_t> reference = input;
    // Steps by 10 ms, 80 samples at 8 kHz and 160 at 16 kHz, the block size the module run uses; a
    // partial block at the end would be left unprocessed.
    for (size_t at = 0; at + rate / 100 <= reference.size(); at += rate / 100)
      bare.ProcessCapture(reference.data() + at);
    EXPECT_EQ(reference, run.output) << "the module adds nothing to the core's gain";
  }
}

// The stage is switched off after enabling, so the switch must work on a running component. The
// output has to equal the input sample by sample, not just in power.
TEST_F(GainControlImplTest, WithoutTheDigitalStageTheBlockKeepsItsSamples) {
  ASSERT_EQ(0, gain_->set_mode(GainControl::kFixedDigital));
  ASSERT_EQ(0, gain_->Enable(true));
  gain_->enable_digital_stage(false);
  const std::vector<int16_t> input = MakeSignal({440, 300}, 16000, 0.5);
  EXPECT_EQ(input, RunCapture(*module_, input, 16000, 1).output);
}

TEST_F(GainControlImplTest, AdaptiveDigitalLearnsFromTheFarEndAndRaisesAQuietTalker) {
  ASSERT_EQ(0, gain_->set_mode(GainControl::kAdaptiveDigital));
  ASSERT_EQ(0, gain_->Enable(true));
  const std::vector<int16_t> input = MakeSignal(test::Talker(200), 16000, 4);
  const std::vector<int16_t> far_end = MakeSignal(test::Noise(30, 5), 16000, 4);
  // Each far-end block goes in just before the capture block of the same index. A failed ASSERT
  // leaves only the lambda, so the run itself continues.
  const test::CaptureRun run = RunCapture(*module_, input, 16000, 1, [&](int block) {
    AudioFrame frame;
    frame.UpdateFrame(0, 0, 160, 16000, 0, AudioFrame::kVadUnknown, 1);
    std::copy_n(far_end.begin() + block * 160, 160, frame.data_);
    ASSERT_EQ(0, module_->AnalyzeFarEndFrame(&frame)) << block;
  });
  EXPECT_EQ(std::vector<int>(run.results.size(), 0), run.results);
  // The last quarter of 64000 samples starts at 48000, so the fourth second is measured.
  const size_t settled = input.size() * 3 / 4;
  EXPECT_GT(PowerDb(run.output, settled, input.size()), PowerDb(input, settled, input.size()) + 3);
}

// Each mode brings a quiet talker up and a clipping one down: the adaptive analog mode by the
// microphone level it proposes (fed back as the next block's level), the digital modes in the
// samples, the loud talker's peaks held under full scale.
TEST_F(GainControlImplTest, EachModeBringsAQuietTalkerUpAndALoudOneDown) {
  struct Case {
    GainControl::Mode mode;
    double amplitude;
    bool up;
  };
  const Case cases[] = {
      {GainControl::kAdaptiveAnalog, 150, true},  {GainControl::kAdaptiveAnalog, 30000, false},
      {GainControl::kAdaptiveDigital, 150, true}, {GainControl::kAdaptiveDigital, 30000, false},
      {GainControl::kFixedDigital, 150, true},    {GainControl::kFixedDigital, 30000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " amplitude " << c.amplitude);
    ASSERT_EQ(0, gain_->set_mode(c.mode));
    ASSERT_EQ(0, gain_->Enable(true));
    const std::vector<int16_t> input = MakeSignal(test::Talker(c.amplitude), 16000, 6);
    // Returns the proposed level as the level of the next block, as if the microphone had followed
    // it. This also meets the adaptive analog mode's need for a level on every block.
    const test::CaptureRun run = RunCapture(*module_, input, 16000, 1, [&](int) {
      gain_->set_stream_analog_level(gain_->stream_analog_level());
    });
    EXPECT_EQ(std::vector<int>(run.results.size(), 0), run.results);
    // 5/6 of 96000 samples is 80000, so only the sixth second counts.
    const size_t settled = input.size() * 5 / 6;
    const double change =
        PowerDb(run.output, settled, input.size()) - PowerDb(input, settled, input.size());
    // The input here is a fixed signal that does not react to the proposed level, so this mode is
    // judged by the level itself. It starts at 127 and must pass 140 for the quiet talker or drop
    // under 115 for the loud one.
    if (c.mode == GainControl::kAdaptiveAnalog) {
      if (c.up)
        EXPECT_GT(gain_->stream_analog_level(), 140);
      else
        EXPECT_LT(gain_->stream_analog_level(), 115);
    } else if (c.up) {
      EXPECT_GT(change, 3.0);
    } else {
      EXPECT_LT(change, -1.5);
      EXPECT_LT(*std::max_element(run.output.begin() + settled, run.output.end()), 30000);
    }
    // Makes the next case's Enable a real change from off to on instead of a repeat on a running
    // component.
    ASSERT_EQ(0, gain_->Enable(false));
  }
}

// The call's participant count switches the digital stage from another thread while blocks
// are processed.
TEST_F(GainControlImplTest, DigitalStageMayBeSwitchedFromAnotherThread) {
  ASSERT_EQ(0, gain_->set_mode(GainControl::kFixedDigital));
  ASSERT_EQ(0, gain_->Enable(true));
  const std::vector<int16_t> input = MakeSignal({440, 300}, 16000, 0.5);
  std::thread participants([&] {
    for (int i = 0; i < 200; ++i)
      gain_->enable_digital_stage(i % 2 == 0);
  });
  const test::CaptureRun run = RunCapture(*module_, input, 16000, 1);
  // The thread must be joined before the test can return, since destroying a joinable std::thread
  // ends the program and the lambda uses the fixture's `gain_`.
  participants.join();
  // Which blocks get the gain depends on thread timing, so only the result codes are checked and
  // not the samples.
  EXPECT_EQ(std::vector<int>(run.results.size(), 0), run.results);
}

} // namespace
} // namespace webrtc
