// The processing module as the echo control tests drive it: initialised at a rate and run on
// the test echo path. Test threads.
#ifndef AUDIO_PROCESSING_ECHO_MODULE_FIXTURE_H_
#define AUDIO_PROCESSING_ECHO_MODULE_FIXTURE_H_

#include <memory>

#include <gtest/gtest.h>

#include "audio/processing/audio_processing_impl.h"
#include "audio/processing/echo_path_fixture.h"
#include "audio/processing/resampler.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace test {

inline std::unique_ptr<AudioProcessingImpl> MakeEchoTestModule(int rate) {
  auto module = std::make_unique<AudioProcessingImpl>(Resampler::Create());
  EXPECT_EQ(0, module->Initialize());
  EXPECT_EQ(0, module->set_sample_rate_hz(rate));
  return module;
}

// RunEchoPath through `module`, told `stream_delay_ms` for every block; `after_block()` runs
// after each processed block.
template <typename AfterBlock>
double RunModuleEchoPath(AudioProcessingImpl *module, int rate, int echo_delay_ms,
                         int stream_delay_ms, AfterBlock after_block) {
  return RunEchoPath(rate, echo_delay_ms, [&](AudioFrame *far_end, AudioFrame *captured) {
    EXPECT_EQ(0, module->AnalyzeFarEndFrame(far_end));
    module->set_stream_delay_ms(stream_delay_ms);
    EXPECT_EQ(0, module->ProcessCaptureFrame(captured));
    after_block();
  });
}

} // namespace test
} // namespace webrtc

#endif // AUDIO_PROCESSING_ECHO_MODULE_FIXTURE_H_
