#include "audio/processing/audio_effect_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/processing/voice_effect_kind.h"
#include "base/critical_section_wrapper.h"

namespace webrtc {
namespace {

class AudioEffectImplTest : public ::testing::Test {
protected:
  std::vector<int16_t> Block(int start) {
    std::vector<int16_t> samples(160);
    for (int i = 0; i < 160; ++i)
      samples[i] = static_cast<int16_t>(1000 + start + i);
    return samples;
  }

  std::unique_ptr<CriticalSectionWrapper> lock_{CriticalSectionWrapper::CreateCriticalSection()};
  AudioEffectImpl effect_{lock_.get()};
};

TEST_F(AudioEffectImplTest, SettersRefuseSlotsAndLevelsOutOfRange) {
  struct Case {
    const char *name;
    float level;
    bool accepted;
  };
  const Case levels[] = {
      {"0.01", 0.01f, false}, {"just above 0.01", 0.0101f, true}, {"1", 1.0f, true},
      {"100", 100.0f, true},  {"above 100", 100.5f, false},       {"negative", -2.0f, false}};
  for (const Case &c : levels)
    EXPECT_EQ(c.accepted, effect_.set_level(c.level)) << c.name;
  EXPECT_TRUE(effect_.set_effect(0, kEffectEcho));
  EXPECT_TRUE(effect_.set_effect(2, 99)) << "kinds are not checked";
  EXPECT_FALSE(effect_.set_effect(3, kEffectEcho));
  EXPECT_FALSE(effect_.set_effect(-1, kEffectEcho));
}

TEST_F(AudioEffectImplTest, DisabledLeavesTheBlockAlone) {
  effect_.set_effect(0, kEffectFullWaveRectifier);
  std::vector<int16_t> block = Block(-2000);
  EXPECT_EQ(0, effect_.ProcessCaptureAudio(block.data(), 160));
  EXPECT_EQ(Block(-2000), block);
  EXPECT_FALSE(effect_.is_enabled());
}

// Echo at 16 kHz halves each sample within these calls; the second call starts with the hop of
// padding.
TEST_F(AudioEffectImplTest, SecondBlockStartsWithTheHopOfPadding) {
  ASSERT_EQ(0, effect_.Enable(true));
  EXPECT_TRUE(effect_.is_enabled());
  effect_.set_effect(0, kEffectEcho);
  effect_.set_sample_rate(16000);
  std::vector<int16_t> first = Block(0), second = Block(160);
  EXPECT_EQ(0, effect_.ProcessCaptureAudio(first.data(), 160));
  EXPECT_EQ(0, effect_.ProcessCaptureAudio(second.data(), 160));
  EXPECT_EQ(Block(0)[5] / 2, first[5]);
  for (int i = 0; i < 128; ++i)
    ASSERT_EQ(0, second[i]) << i;
  EXPECT_EQ(Block(160)[0] / 2, second[128]);

  // Re-initialising clears the state: the padding comes again.
  ASSERT_EQ(0, effect_.Initialize());
  std::vector<int16_t> third = Block(0), fourth = Block(160);
  effect_.ProcessCaptureAudio(third.data(), 160);
  effect_.ProcessCaptureAudio(fourth.data(), 160);
  EXPECT_EQ(first, third);
  EXPECT_EQ(second, fourth);
}

// The engine sets effects from its own thread while the capture thread processes.
TEST_F(AudioEffectImplTest, SettersRaceFreeWithProcessing) {
  ASSERT_EQ(0, effect_.Enable(true));
  effect_.set_sample_rate(16000);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; !done.load(); ++i) {
      effect_.set_effect(i % 3, i % 14);
      effect_.set_level(i % 2 ? 1.0f : 1.2f);
    }
  });
  std::vector<int16_t> block = Block(0);
  for (int i = 0; i < 60; ++i) {
    CriticalSectionScoped lock(lock_.get());
    effect_.ProcessCaptureAudio(block.data(), 160);
  }
  done = true;
  setter.join();
}

} // namespace
} // namespace webrtc
