#include "testing/click_delay.h"

#include <cmath>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace testing_media {
namespace {

// A speaker that played a 500 Hz tone in 10 ms blocks from `start_us`, one block `late_ms` late
// halfway, with a 2 kHz burst wherever a click heard after `delay_ms` falls.
struct Played {
  int delay_ms;
  int late_ms;
  bool clicks_heard;
};

TEST(ClickDelayTest, FindsTheDelayOnTheSharedClock) {
  constexpr int kRate = 16000;
  constexpr int64_t kStartUs = 5000000;
  const int64_t clicks_us[] = {kStartUs + 200000, kStartUs + 1200000, kStartUs + 2200000};
  const Played cases[] = {{120, 0, true}, {37, 0, true}, {180, 40, true}, {100, 0, false}};
  for (const Played &c : cases) {
    SCOPED_TRACE(c.delay_ms);
    talk_base::TempFolder folder;
    std::string mic = "start 48000 1\n";
    for (int64_t us : clicks_us)
      mic += "click 0 " + std::to_string(us) + "\n";
    ASSERT_TRUE(folder.WriteFile("mic.clock", mic));
    std::string speaker = "start 16000 1\n";
    std::vector<int16_t> samples;
    int64_t block_us = kStartUs;
    for (int block = 0; block < 300; ++block, block_us += 10000) {
      if (block == 150)
        block_us += c.late_ms * 1000;
      speaker += "play " + std::to_string(samples.size()) + " " + std::to_string(block_us) + "\n";
      for (int i = 0; i < kRate / 100; ++i) {
        const int64_t us = block_us + int64_t(i) * 1000000 / kRate;
        double value = 4000 * std::sin(2 * M_PI * 500 * double(us) / 1e6);
        for (int64_t click : clicks_us) {
          const int64_t into = us - click - c.delay_ms * 1000;
          if (c.clicks_heard && into >= 0 && into < 4000)
            value += 12000 * std::sin(2 * M_PI * 2000 * double(into) / 1e6);
        }
        samples.push_back(int16_t(value));
      }
    }
    ASSERT_TRUE(folder.WriteFile("speaker.clock", speaker));
    ASSERT_TRUE(WriteWav(folder.path() + "speaker.wav", kRate, 1, samples));
    const int found = ClickDelayMs(folder.path() + "mic.clock", folder.path() + "speaker.wav",
                                   folder.path() + "speaker.clock");
    if (c.clicks_heard) {
      EXPECT_NEAR(c.delay_ms, found, 1);
    } else {
      EXPECT_EQ(-1, found);
    }
  }
  EXPECT_EQ(-1, ClickDelayMs("/nonexistent/mic.clock", "/nonexistent/speaker.wav",
                             "/nonexistent/speaker.clock"));
}

} // namespace
} // namespace testing_media
