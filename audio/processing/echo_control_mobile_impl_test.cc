/*
 * Exercises the mobile echo control through a whole processing module. The first two tests play a
 * synthetic echo through the far-end and capture calls and judge the output by the decibels of
 * echo removed; the others check return codes, kept settings, the one-block life of the stream
 * delay and the echo path round trip. Each test builds its own module, so no adapted state passes
 * between them.
 */
#include "audio/processing/echo_control_mobile_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/bare_core_harness.h"
#include "audio/processing/echo_path_fixture.h"
#include "audio/processing/echo_module_fixture.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace {

using test::MakeEchoTestModule;

// The downcast is unchecked and relies on the module handing out this implementation, the class
// that declares SetEchoPath and GetEchoPath.
EchoControlMobileImpl *Mobile(AudioProcessingImpl *module) {
  return static_cast<EchoControlMobileImpl *>(module->echo_control_mobile());
}

double RunEcho(AudioProcessingImpl *module, int rate, int echo_delay_ms, int stream_delay_ms) {
  return test::RunModuleEchoPath(module, rate, echo_delay_ms, stream_delay_ms, [] {});
}

TEST(EchoControlMobileImplTest, ControlsTheEchoAtEachRate) {
  // At 32 kHz the core runs on the 16 kHz low band; the high band passes.
  struct Case {
    int rate, echo_delay_ms, stream_delay_ms;
    // 12 dB asks for about a sixteenth of the captured energy or less. The last case is told 500
    // ms for a 40 ms echo; its -3 only demands that the output hold no more than about twice the
    // captured energy.
    double min_enhancement_db;
  } cases[] = {{8000, 40, 40, 12}, {16000, 40, 40, 12}, {32000, 40, 40, 12}, {16000, 40, 500, -3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, echo " << c.echo_delay_ms << " ms, told "
                                    << c.stream_delay_ms << " ms");
    auto module = MakeEchoTestModule(c.rate);
    ASSERT_EQ(0, module->echo_control_mobile()->Enable(true));
    const double enhancement = RunEcho(module.get(), c.rate, c.echo_delay_ms, c.stream_delay_ms);
    EXPECT_GE(enhancement, c.min_enhancement_db);
    // Bounded both ways: a module result more than 3 dB above the bare core fails just as a lower
    // one does.
    EXPECT_NEAR(test::BareCoreHarness::EnhancementDb(c.rate, test::BareCoreHarness::Echo::kMobile,
                                                     c.echo_delay_ms, c.stream_delay_ms),
                enhancement, 3)
        << "the bare cores on the same echo";
  }
}

// With noise suppression on, the core hears the low band from before suppression as its noisy
// input and the suppressed one as its clean input.
TEST(EchoControlMobileImplTest, WorksWithNoiseSuppressionAtEachRate) {
  for (int rate : {8000, 16000, 32000}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz");
    auto module = MakeEchoTestModule(rate);
    ASSERT_EQ(0, module->noise_suppression()->Enable(true));
    ASSERT_EQ(0, module->echo_control_mobile()->Enable(true));
    EXPECT_GE(RunEcho(module.get(), rate, 40, 40), 12);
  }
}

TEST(EchoControlMobileImplTest, NeedsTheStreamDelayOfEveryBlock) {
  auto module = MakeEchoTestModule(16000);
  ASSERT_EQ(0, module->echo_control_mobile()->Enable(true));
  AudioFrame far_end, frame;
  test::EchoPath(16000, 20, 0.5).Next(&far_end, &frame);
  EXPECT_EQ(-11, module->ProcessCaptureFrame(&frame));
  module->set_stream_delay_ms(20);
  EXPECT_EQ(0, module->ProcessCaptureFrame(&frame));
  // The delay set above served one block, so the next call is refused again.
  EXPECT_EQ(-11, module->ProcessCaptureFrame(&frame));
}

TEST(EchoControlMobileImplTest, RoutingModeAndComfortNoiseSettings) {
  auto module = MakeEchoTestModule(16000);
  EchoControlMobileImpl *mobile = Mobile(module.get());
  EXPECT_EQ(EchoControlMobile::kSpeakerphone, mobile->routing_mode());
  EXPECT_TRUE(mobile->is_comfort_noise_enabled());
  ASSERT_EQ(0, mobile->Enable(true));
  // The mode tried, the code returned and the mode held afterwards. 5 and -1 are refused and leave
  // 4 in place; the final 1 shows that a refusal does not block later changes.
  struct Case {
    int mode, result, kept;
  } cases[] = {{0, 0, 0}, {4, 0, 4}, {5, -6, 4}, {-1, -6, 4}, {1, 0, 1}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.result,
              mobile->set_routing_mode(static_cast<EchoControlMobile::RoutingMode>(c.mode)))
        << c.mode;
    EXPECT_EQ(c.kept, mobile->routing_mode()) << c.mode;
  }
  EXPECT_EQ(0, mobile->enable_comfort_noise(false));
  EXPECT_FALSE(mobile->is_comfort_noise_enabled());
}

TEST(EchoControlMobileImplTest, EchoPathIsCheckedStoredAndReadBack) {
  auto module = MakeEchoTestModule(16000);
  EchoControlMobileImpl *mobile = Mobile(module.get());
  const size_t size = EchoControlMobileImpl::echo_path_size_bytes();
  ASSERT_EQ(130u, size);
  std::vector<unsigned char> path(size), read(size);
  // Odd bytes stay zero, so on a little-endian machine tap n holds 2n: bytes 128 and 129 give tap
  // 64 the value 128.
  for (size_t i = 0; i < size; i += 2)
    path[i] = static_cast<unsigned char>(i); // small positive int16 taps
  EXPECT_EQ(-5, mobile->SetEchoPath(nullptr, size));
  EXPECT_EQ(-6, mobile->SetEchoPath(path.data(), size - 1));
  EXPECT_EQ(-12, mobile->GetEchoPath(read.data(), size)) << "off";
  EXPECT_EQ(0, mobile->SetEchoPath(path.data(), size));
  ASSERT_EQ(0, mobile->Enable(true));
  EXPECT_EQ(-5, mobile->GetEchoPath(nullptr, size));
  EXPECT_EQ(-6, mobile->GetEchoPath(read.data(), size + 1));
  ASSERT_EQ(0, mobile->GetEchoPath(read.data(), size));
  // No audio has run since Enable, so the core has had nothing to adapt to. read starts zeroed, so
  // equality also shows that the call filled it.
  EXPECT_EQ(path, read) << "the stored path starts the core";
}

} // namespace
} // namespace webrtc
