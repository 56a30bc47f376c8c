/*
 * Checks the tone generator by what it puts out: blocks are pulled until the tone ends, and the
 * joined samples are examined for frequency, length and peak. PlayTone does the pulling and
 * GoertzelPower measures one frequency in the result. A further test drives the generator directly
 * to see that refused arguments leave the running tone and the rate as they were.
 */
#include "audio/voice_engine/dtmf_inband.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace webrtc {
namespace {

// Relative power of one frequency in a block (Goertzel).
double GoertzelPower(const std::vector<int16_t> &samples, double frequency, int rate) {
  // The recurrence needs only the last two states. The result grows with the signal's level and
  // the block's length, so compare powers only within one block.
  const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
  double s1 = 0, s2 = 0;
  for (int16_t sample : samples) {
    const double s = sample + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / samples.size();
}

// The loop ends only when the generator reports that the tone has run out, so the size of the
// result is the tone's length in samples.
std::vector<int16_t> PlayTone(DtmfInband &dtmf, int event, int length_ms, int attenuation) {
  EXPECT_EQ(0, dtmf.AddTone(static_cast<uint8_t>(event), length_ms, attenuation));
  std::vector<int16_t> out;
  while (dtmf.IsAddingTone()) {
    int16_t block[DtmfInband::kMaxFrameSamples];
    uint16_t length = 0;
    EXPECT_EQ(0, dtmf.Get10msTone(block, length));
    out.insert(out.end(), block, block + length);
  }
  return out;
}

TEST(DtmfInbandTest, EveryEventAtEveryRateHasItsTwoFrequencies) {
  const double kRows[4] = {697, 770, 852, 941};
  const double kColumns[4] = {1209, 1336, 1477, 1633};
  // Keypad positions of events 0..15 (row, column).
  const int kPosition[16][2] = {{3, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0},
                                {2, 1}, {2, 2}, {3, 0}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}};
  for (int rate : {8000, 16000, 32000}) {
    DtmfInband dtmf;
    ASSERT_EQ(0, dtmf.SetSampleRate(static_cast<uint16_t>(rate)));
    for (int event = 0; event < 16; ++event) {
      const std::vector<int16_t> tone = PlayTone(dtmf, event, 100, 0);
      ASSERT_EQ(static_cast<size_t>(rate / 10), tone.size());
      const double row = kRows[kPosition[event][0]];
      const double column = kColumns[kPosition[event][1]];
      const double row_power = GoertzelPower(tone, row, rate);
      const double column_power = GoertzelPower(tone, column, rate);
      for (double other : kRows) {
        if (other != row) {
          // A 100 ms block resolves about 10 Hz, and the closest row tones, 697 and 770 Hz, lie 73
          // Hz apart, so little of one tone leaks into the measurement of another and a factor of
          // 50 can be demanded.
          EXPECT_GT(row_power, 50 * GoertzelPower(tone, other, rate))
              << "event " << event << " rate " << rate << " against " << other;
        }
      }
      for (double other : kColumns) {
        if (other != column) {
          EXPECT_GT(column_power, 50 * GoertzelPower(tone, other, rate))
              << "event " << event << " rate " << rate << " against " << other;
        }
      }
      // The row tone is 3 dB below the column tone.
      EXPECT_NEAR(10 * std::log10(column_power / row_power), 3.0, 1.0)
          << "event " << event << " rate " << rate;
    }
  }
}

TEST(DtmfInbandTest, LengthAndAttenuation) {
  DtmfInband dtmf;
  EXPECT_EQ(1280u, PlayTone(dtmf, 5, 160, 0).size()) << "160 ms at 8000 Hz";

  auto peak = [](const std::vector<int16_t> &tone) {
    int value = 0;
    for (int16_t s : tone)
      value = std::max(value, std::abs(static_cast<int>(s)));
    return value;
  };
  const int loud = peak(PlayTone(dtmf, 5, 100, 0));
  const int quiet = peak(PlayTone(dtmf, 5, 100, 36));
  EXPECT_GT(loud, 20000);
  // 36 dB is an amplitude ratio of about 63, so a loud peak of 20000 would come down to about 317.
  EXPECT_NEAR(20 * std::log10(static_cast<double>(loud) / quiet), 36.0, 0.5);
}

TEST(DtmfInbandTest, RefusedValuesLeaveTheRunningToneAlone) {
  DtmfInband dtmf;
  ASSERT_EQ(0, dtmf.AddTone(1, 100, 10));
  EXPECT_EQ(-1, dtmf.AddTone(16, 100, 10));
  EXPECT_EQ(-1, dtmf.AddTone(1, 100, 37));
  EXPECT_EQ(-1, dtmf.AddTone(1, 100, -1));
  EXPECT_EQ(-1, dtmf.SetSampleRate(48000));
  uint16_t rate = 0;
  dtmf.GetSampleRate(rate);
  EXPECT_EQ(8000, rate);
  EXPECT_TRUE(dtmf.IsAddingTone());
  int blocks = 0;
  while (dtmf.IsAddingTone()) {
    int16_t block[DtmfInband::kMaxFrameSamples];
    uint16_t length = 0;
    dtmf.Get10msTone(block, length);
    ++blocks;
  }
  // The accepted tone of 100 ms is ten 10 ms blocks; another count would mean that a refused call
  // had changed its length.
  EXPECT_EQ(10, blocks);
  EXPECT_EQ(0, dtmf.ResetTone());
  EXPECT_TRUE(dtmf.IsAddingTone()) << "reset restarts the tone";
}

} // namespace
} // namespace webrtc
