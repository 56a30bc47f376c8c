/*
 * Tests the echo canceller through a whole processing module, mostly on a simulated echo path
 * whose enhancement in dB says how much echo was removed. The first test also holds the module
 * against bare library cores, which separates faults in the wrapping from limits of the core.
 * Other tests cover stereo, the per-block stream parameters, setter limits, the exclusion of the
 * two echo controls, metrics and the recorded settings. Numeric results are the module's codes: -5
 * null pointer, -6 bad parameter, -11 stream parameter not set, -12 not enabled and -13 a stream
 * parameter warning.
 */
#include "audio/processing/echo_cancellation_impl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_core_harness.h"
#include "audio/processing/echo_canceller_core.h"
#include "audio/processing/echo_path_fixture.h"
#include "audio/processing/echo_module_fixture.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

using test::MakeEchoTestModule;

struct EchoRun {
  double enhancement_db;
  bool had_echo; // stream_has_echo seen
};

EchoRun RunEcho(AudioProcessingImpl *module, int rate, int echo_delay_ms, int stream_delay_ms) {
  auto *canceller = static_cast<EchoCancellationImpl *>(module->echo_cancellation());
  EchoRun run{0, false};
  run.enhancement_db = test::RunModuleEchoPath(module, rate, echo_delay_ms, stream_delay_ms, [&] {
    // The flag is reset for every block, so the run gathers it with an or.
    run.had_echo = run.had_echo || canceller->stream_has_echo();
  });
  return run;
}

TEST(EchoCancellationImplTest, CancelsTheEchoAtEachRateWithRightAndWrongDelays) {
  // The echo is 40 ms late in each case, while the told delay is right, too small, negative or far
  // too large. For 500 ms the floor is only 0 dB, so there the comparison with the bare cores is
  // the stricter check.
  struct Case {
    int rate, echo_delay_ms, stream_delay_ms;
    double min_enhancement_db;
  } cases[] = {{8000, 40, 40, 18}, {16000, 40, 40, 18},   {32000, 40, 40, 18},
               {16000, 40, 0, 18}, {16000, 40, -100, 18}, {16000, 40, 500, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, echo " << c.echo_delay_ms << " ms, told "
                                    << c.stream_delay_ms << " ms");
    // A new module per case, so that nothing learned from one echo helps the next.
    auto module = MakeEchoTestModule(c.rate);
    ASSERT_EQ(0, module->echo_cancellation()->Enable(true));
    const EchoRun run = RunEcho(module.get(), c.rate, c.echo_delay_ms, c.stream_delay_ms);
    EXPECT_GE(run.enhancement_db, c.min_enhancement_db);
    EXPECT_TRUE(run.had_echo);
    // The module may differ from the bare cores by at most 3 dB either way, so a result that is
    // much better fails too.
    EXPECT_NEAR(test::BareCoreHarness::EnhancementDb(c.rate,
                                                     test::BareCoreHarness::Echo::kCanceller,
                                                     c.echo_delay_ms, c.stream_delay_ms),
                run.enhancement_db, 3)
        << "the bare cores on the same echo";
  }
}

// A stereo capture with a stereo far end runs four cores (capture channel x far-end channel).
TEST(EchoCancellationImplTest, StereoCaptureAndFarEndCancelInEveryChannel) {
  auto module = MakeEchoTestModule(32000);
  ASSERT_EQ(0, module->set_num_channels(2, 2));
  ASSERT_EQ(0, module->set_num_reverse_channels(2));
  ASSERT_EQ(0, module->echo_cancellation()->Enable(true));
  // Copies each mono sample to both channels: sample i lands at 2i and 2i + 1.
  auto stereo = [](const AudioFrame &mono, AudioFrame *out) {
    out->UpdateFrame(0, 0, mono.samples_per_channel_, mono.sample_rate_hz_, 0,
                     AudioFrame::kVadUnknown, 2);
    for (int i = 0; i < mono.samples_per_channel_; ++i)
      out->data_[2 * i] = out->data_[2 * i + 1] = mono.data_[i];
  };
  bool channels_alike = true;
  const double enhancement =
      test::RunEchoPath(32000, 40, [&](AudioFrame *far_end, AudioFrame *captured) {
        AudioFrame far_stereo, captured_stereo;
        stereo(*far_end, &far_stereo);
        stereo(*captured, &captured_stereo);
        EXPECT_EQ(0, module->AnalyzeFarEndFrame(&far_stereo));
        // Set inside the callback because the delay holds for one block.
        module->set_stream_delay_ms(40);
        EXPECT_EQ(0, module->ProcessCaptureFrame(&captured_stereo));
        for (int i = 0; i < captured->samples_per_channel_; ++i) {
          // The second channel goes back to be measured, and the next line compares the first with
          // it, so the enhancement below stands for both.
          captured->data_[i] = captured_stereo.data_[2 * i + 1];
          channels_alike = channels_alike && captured_stereo.data_[2 * i] == captured->data_[i];
        }
      });
  EXPECT_GE(enhancement, 18);
  EXPECT_TRUE(channels_alike) << "both channels had the same echo and the same cores";
}

TEST(EchoCancellationImplTest, StreamParametersMustBeSetForEveryBlock) {
  auto module = MakeEchoTestModule(16000);
  EchoCancellation *canceller = module->echo_cancellation();
  ASSERT_EQ(0, canceller->Enable(true));
  AudioFrame frame, far_end;
  test::EchoPath path(16000, 20, 0.5);
  // The same captured frame is used for all calls below; only the return codes matter here.
  path.Next(&far_end, &frame);
  EXPECT_EQ(-11, module->ProcessCaptureFrame(&frame)) << "no stream delay";
  // The warning still leaves a delay set, which is why the next call succeeds and the one after it
  // fails again.
  EXPECT_EQ(-13, module->set_stream_delay_ms(600)) << "clamped, a warning";
  EXPECT_EQ(0, module->ProcessCaptureFrame(&frame)) << "the warning does not stop it";
  EXPECT_EQ(-11, module->ProcessCaptureFrame(&frame)) << "the delay is for one block";

  ASSERT_EQ(0, canceller->enable_drift_compensation(true));
  // With the delay supplied, the drift is the only parameter left that can cause the -11.
  module->set_stream_delay_ms(20);
  EXPECT_EQ(-11, module->ProcessCaptureFrame(&frame)) << "no drift";
  // Delay and drift are both supplied for this block, so it passes.
  module->set_stream_delay_ms(20);
  EXPECT_EQ(0, canceller->set_stream_drift_samples(3));
  EXPECT_EQ(0, module->ProcessCaptureFrame(&frame));
}

TEST(EchoCancellationImplTest, SettersCheckTheirLimitsAndKeepTheOldValue) {
  auto module = MakeEchoTestModule(16000);
  auto *canceller = static_cast<EchoCancellationImpl *>(module->echo_cancellation());
  // The rows build on each other: kept is the level the getter must show after the call, so 3 and
  // -1 are refused and leave the 2 set before them.
  struct Case {
    int level, result, kept;
  } levels[] = {{0, 0, 0}, {2, 0, 2}, {3, -6, 2}, {-1, -6, 2}, {1, 0, 1}};
  for (const Case &c : levels) {
    EXPECT_EQ(c.result, canceller->set_suppression_level(c.level)) << c.level;
    EXPECT_EQ(c.kept, canceller->suppression_level()) << c.level;
  }
  // Both limits are tried from each side. The first row is refused and shows the default of 48000.
  struct RateCase {
    int rate, result, kept;
  } rates[] = {{7999, -6, 48000}, {8000, 0, 8000}, {96000, 0, 96000}, {96001, -6, 96000}};
  for (const RateCase &c : rates) {
    EXPECT_EQ(c.result, canceller->set_device_sample_rate_hz(c.rate)) << c.rate;
    EXPECT_EQ(c.kept, canceller->device_sample_rate_hz()) << c.rate;
  }
}

TEST(EchoCancellationImplTest, EchoControlsExcludeEachOther) {
  auto module = MakeEchoTestModule(16000);
  ASSERT_EQ(0, module->echo_control_mobile()->Enable(true));
  // A refused Enable must also leave the component off, hence the second check.
  EXPECT_EQ(-6, module->echo_cancellation()->Enable(true));
  EXPECT_FALSE(module->echo_cancellation()->is_enabled());
  // The first control has to be switched off before the other can be switched on; then the same
  // refusal is tested in the other direction.
  ASSERT_EQ(0, module->echo_control_mobile()->Enable(false));
  ASSERT_EQ(0, module->echo_cancellation()->Enable(true));
  EXPECT_EQ(-6, module->echo_control_mobile()->Enable(true));
  EXPECT_FALSE(module->echo_control_mobile()->is_enabled());
}

TEST(EchoCancellationImplTest, MetricsAndDelayMetricsNeedTheirSwitches) {
  auto module = MakeEchoTestModule(16000);
  EchoCancellation *canceller = module->echo_cancellation();
  EchoCancellation::Metrics metrics;
  int median = 0, deviation = 0;
  // The null check comes before the enabled check, so a null pointer gives -5 even though the
  // canceller is still off.
  EXPECT_EQ(-5, canceller->GetMetrics(nullptr));
  EXPECT_EQ(-12, canceller->GetMetrics(&metrics));
  EXPECT_EQ(-5, canceller->GetDelayMetrics(nullptr, &deviation));
  EXPECT_EQ(-12, canceller->GetDelayMetrics(&median, &deviation));
  ASSERT_EQ(0, canceller->Enable(true));
  // An enabled canceller is not enough; metrics have a switch of their own.
  EXPECT_EQ(-12, canceller->GetMetrics(&metrics)) << "metrics off";
  ASSERT_EQ(0, canceller->enable_metrics(true));
  ASSERT_EQ(0, canceller->enable_delay_logging(true));
  // The statistics need real signal, so an echo is run first. The next line stops the test if
  // hardly anything was cancelled, as the averages would then say little.
  const EchoRun run = RunEcho(module.get(), 16000, 60, 60);
  ASSERT_GE(run.enhancement_db, 10);
  ASSERT_EQ(0, canceller->GetMetrics(&metrics));
  EXPECT_GT(metrics.echo_return_loss_enhancement.average, 3);
  // Half the amplitude is a loss of about 6 dB, so a floor of 3 leaves room for estimation error.
  EXPECT_GT(metrics.echo_return_loss.average, 3) << "the echo path halves the far end";
  ASSERT_EQ(0, canceller->GetDelayMetrics(&median, &deviation));
  EXPECT_GE(median, 0);
}

TEST(EchoCancellationImplTest, CoreMetricsRecordHasTheLibrarysLayout) {
  // The core must write its four statistics and at most one trailing field.
  const EchoCancellerCore *core = EchoCancellerCore::Get();
  ASSERT_NE(nullptr, core);
  void *handle = core->create();
  ASSERT_NE(nullptr, handle);
  ASSERT_EQ(0, core->init(handle, 16000, 48000));
  // Mode 1 with metrics on and drift and delay logging off.
  ASSERT_EQ(0, core->set_config(handle, AecCoreConfig{1, 0, 1, 0}));
  AecCoreMetrics metrics;
  // Filled with a pattern so that a write by the core past its four levels shows up.
  for (int &word : metrics.reserved)
    word = 0x5a5a5a5a;
  ASSERT_EQ(0, core->get_metrics(handle, &metrics));
  // Starts at 1 because word 0 may be the one trailing field.
  for (int i = 1; i < 16; ++i)
    EXPECT_EQ(0x5a5a5a5a, metrics.reserved[i]) << i;
  EXPECT_NE(0, core->set_config(handle, AecCoreConfig{3, 0, 0, 0})) << "modes 0..2 only";
  EXPECT_EQ(kAecBadParameter, core->get_error_code(handle));
  // This handle was created directly from the core, so no component frees it.
  core->free(handle);
}

TEST(EchoCancellationImplTest, SettingsAreRecordedBeforeTheyAreChecked) {
  const std::string path = ::testing::TempDir() + "echo_cancellation_impl_test.dbg";
  auto module = MakeEchoTestModule(16000);
  ASSERT_EQ(0, module->StartDebugRecording(path.c_str()));
  EXPECT_EQ(-6, module->echo_cancellation()->set_suppression_level(3));
  // Recording is stopped before the file is read back.
  ASSERT_EQ(0, module->StopDebugRecording());
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Length 12, type Configure (5), mask with bit 2, value 3.
  const std::string expected("\x0c\0\0\0\x05\0\0\0\x04\0\0\0\x03\0\0\0", 16);
  // More than 16 bytes means that other records precede this one; it also keeps the subtraction
  // below from wrapping.
  ASSERT_GT(bytes.size(), 16u);
  // The refused setting must be the last record: 4 bytes of length and the 12 it counts.
  EXPECT_EQ(expected, bytes.substr(bytes.size() - 16));
}

} // namespace
} // namespace webrtc
