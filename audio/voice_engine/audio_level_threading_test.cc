// The level meter fed on an audio thread while an engine thread reads and clears it, as the
// call statistics do at a call's end; ThreadSanitizer checks the sharing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/processing/rms_level_estimator.h"
#include "audio/voice_engine/audio_level.h"
#include "media/audio_frame.h"

namespace webrtc {
namespace voe {
namespace {

TEST(AudioLevelThreadingTest, ReadAndClearedWhileFed) {
  AudioLevel level(std::make_unique<RmsLevelEstimator>());
  AudioFrame frame;
  frame.UpdateFrame(0, 0, 160, 16000, 0, 2, 1);
  frame.data_[10] = 12000;
  std::atomic<bool> fed{false};
  std::thread audio([&] {
    for (int i = 0; i < 2000; ++i)
      level.ComputeLevel(frame);
    fed = true;
  });
  int reads = 0;
  while (!fed) {
    reads += level.Level() + level.LevelFullRange() + level.PeakAverage() + level.Duration() +
                 level.RmsLevel() >=
             0;
    level.Clear();
  }
  audio.join();
  EXPECT_GT(reads, 0);
}

} // namespace
} // namespace voe
} // namespace webrtc
