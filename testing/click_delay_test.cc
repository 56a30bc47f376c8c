#include "testing/click_delay.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace testing_media {
namespace {

constexpr int kRate = 16000;
constexpr int64_t kStartUs = 5000000;

// Writes mic.clock with the clicks and a speaker (speaker.wav, speaker.clock) that played a
// tone in `blocks` 10 ms blocks from kStartUs, one block `late_ms` late halfway, with a 2 kHz
// burst wherever a click heard after `delay_ms (click index)` falls; -1 leaves it out.
struct Sound {
  int tone_hz = 500;
  double tone_level = 4000;
  double click_level = 12000;
};
void WriteCall(const talk_base::TempFolder &folder, const std::vector<int64_t> &clicks_us,
               int blocks, int late_ms, const std::function<int(size_t)> &delay_ms,
               const Sound &sound = Sound()) {
  std::string mic = "start 48000 1\n";
  for (int64_t us : clicks_us)
    mic += "click 0 " + std::to_string(us) + "\n";
  ASSERT_TRUE(folder.WriteFile("mic.clock", mic));
  std::string speaker = "start 16000 1\n";
  std::vector<int16_t> samples;
  int64_t block_us = kStartUs;
  for (int block = 0; block < blocks; ++block, block_us += 10000) {
    if (block == blocks / 2)
      block_us += late_ms * 1000;
    speaker += "play " + std::to_string(samples.size()) + " " + std::to_string(block_us) + "\n";
    for (int i = 0; i < kRate / 100; ++i) {
      const int64_t us = block_us + int64_t(i) * 1000000 / kRate;
      double value = sound.tone_level * std::sin(2 * M_PI * sound.tone_hz * double(us) / 1e6);
      for (size_t click = 0; click < clicks_us.size(); ++click) {
        const int delay = delay_ms(click);
        const int64_t into = us - clicks_us[click] - delay * 1000;
        if (delay >= 0 && into >= 0 && into < 4000)
          value += sound.click_level * std::sin(2 * M_PI * 2000 * double(into) / 1e6);
      }
      samples.push_back(int16_t(value));
    }
  }
  ASSERT_TRUE(folder.WriteFile("speaker.clock", speaker));
  ASSERT_TRUE(WriteWav(folder.path() + "speaker.wav", kRate, 1, samples));
}

TEST(ClickDelayTest, FindsTheDelayOnTheSharedClock) {
  const std::vector<int64_t> clicks_us = {kStartUs + 200000, kStartUs + 1200000,
                                          kStartUs + 2200000};
  struct Played {
    int delay_ms;
    int late_ms;
    bool clicks_heard;
    Sound sound;
  } cases[] = {{120, 0, true, {}},
               {37, 0, true, {}},
               {180, 40, true, {}},
               {100, 0, false, {}},
               // Clicks smeared by concealment, over the higher of the two peers' tones.
               {150, 0, true, {660, 8000, 3000}}};
  for (const Played &c : cases) {
    SCOPED_TRACE(c.delay_ms);
    talk_base::TempFolder folder;
    WriteCall(
        folder, clicks_us, 300, c.late_ms,
        [&c](size_t) { return c.clicks_heard ? c.delay_ms : -1; }, c.sound);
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

TEST(ClickDelayTest, FollowsADelayThatChangesFromWindowToWindow) {
  // A click a second over 9 s; a delay that climbs, then clicks the speaker never played.
  std::vector<int64_t> clicks_us;
  for (int second = 0; second < 9; ++second)
    clicks_us.push_back(kStartUs + 300000 + second * 1000000);
  const int by_second[] = {150, 150, 150, 230, 240, 250, -1, -1, -1};
  talk_base::TempFolder folder;
  WriteCall(folder, clicks_us, 1000, 0, [&by_second](size_t click) { return by_second[click]; });
  const std::vector<WindowDelay> windows =
      ClickDelaysByWindowMs(folder.path() + "mic.clock", folder.path() + "speaker.wav",
                            folder.path() + "speaker.clock", 3000);
  ASSERT_EQ(3u, windows.size());
  EXPECT_NEAR(150, windows[0].delay_ms, 1);
  // The window's clicks agree best at one of their delays.
  EXPECT_GE(windows[1].delay_ms, 229);
  EXPECT_LE(windows[1].delay_ms, 251);
  EXPECT_EQ(-1, windows[2].delay_ms);
  // Windows from the first sound, which the tone makes within a millisecond of its start.
  for (size_t window = 0; window < windows.size(); ++window)
    EXPECT_NEAR(kStartUs + int64_t(window) * 3000000, windows[window].start_us, 1000);
  EXPECT_TRUE(ClickDelaysByWindowMs("/nonexistent/mic.clock", "/nonexistent/speaker.wav",
                                    "/nonexistent/speaker.clock", 3000)
                  .empty());
}

} // namespace
} // namespace testing_media
