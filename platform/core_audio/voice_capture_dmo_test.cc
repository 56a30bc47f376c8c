/*
 * Runs the canceller on synthetic tones and compares the power at each tone's frequency before and
 * after, then checks which arguments and setting make Create return null.
 */
#include "platform/core_audio/voice_capture_dmo.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace core_audio {
namespace {

constexpr int kRate = 16000;
constexpr int kBlock = 160;
constexpr double kPi = 3.14159265358979323846;

double Tone(double hz, int n, double amplitude) {
  return amplitude * std::sin(2 * kPi * hz * n / kRate);
}

TEST(VoiceCaptureDmoTest, EchoOfThePlayedToneGoesAndTheNearEndToneStays) {
  std::unique_ptr<VoiceCaptureDmo> dmo(VoiceCaptureDmo::Create(kRate, kBlock, 100));
  ASSERT_TRUE(dmo);
  constexpr int kSeconds = 6;
  // 48 samples at 16000 Hz are 3 ms, well inside the 100 ms the filter covers.
  constexpr int kEchoDelay = 48;
  const double kFar = 500, kNear = 1700;
  std::vector<int16_t> captured_all, cleaned_all;
  std::vector<int16_t> rendered(kBlock), captured(kBlock), cleaned(kBlock);
  for (int block = 0; block < kSeconds * kRate / kBlock; ++block) {
    for (int i = 0; i < kBlock; ++i) {
      // Counting across blocks keeps both tones in phase at the block edges.
      int n = block * kBlock + i;
      rendered[i] = int16_t(Tone(kFar, n, 10000));
      double echo = 0.6 * Tone(kFar, n - kEchoDelay, 10000);
      // The peaks add up to at most 6000 + 3000 = 9000, which fits int16_t.
      captured[i] = int16_t(echo + Tone(kNear, n, 3000));
    }
    dmo->Process(captured.data(), rendered.data(), cleaned.data());
    captured_all.insert(captured_all.end(), captured.begin(), captured.end());
    cleaned_all.insert(cleaned_all.end(), cleaned.begin(), cleaned.end());
  }
  // The last second, after the filter has adapted.
  size_t from = captured_all.size() - kRate;
  auto power = [&](const std::vector<int16_t> &s, double hz) {
    return testing_media::GoertzelPower(s.data() + from, kRate, hz, kRate);
  };
  double echo_drop_db = 10 * std::log10(power(captured_all, kFar) / power(cleaned_all, kFar));
  double near_drop_db = 10 * std::log10(power(captured_all, kNear) / power(cleaned_all, kNear));
  // 15 dB is a power ratio of about 32, and 3 dB about 2 either way.
  EXPECT_GT(echo_drop_db, 15) << "echo attenuation";
  EXPECT_LT(std::fabs(near_drop_db), 3) << "near-end change";
}

TEST(VoiceCaptureDmoTest, SettingOrBadFormatsLeaveThePathUnavailable) {
  // 40 frames are within the limit of 400 at this rate, so the rate alone is refused.
  EXPECT_FALSE(VoiceCaptureDmo::Create(4000, 40, 100));
  EXPECT_FALSE(VoiceCaptureDmo::Create(kRate, 0, 100));
  EXPECT_FALSE(VoiceCaptureDmo::Create(kRate, kBlock, 0));
  setenv(VoiceCaptureDmo::kSwitchVariable, "off", 1);
  EXPECT_FALSE(VoiceCaptureDmo::Available());
  EXPECT_FALSE(VoiceCaptureDmo::Create(kRate, kBlock, 100));
  // The setting belongs to the whole process; EXPECT does not stop the test, so this line runs
  // even after a failure above.
  unsetenv(VoiceCaptureDmo::kSwitchVariable);
  EXPECT_TRUE(VoiceCaptureDmo::Available());
}

} // namespace
} // namespace core_audio
