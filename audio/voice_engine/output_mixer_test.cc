/*
 * Runs the output mixer with fake modules and a single participant whose constant samples make the
 * expected output easy to state. Cycle does what a playout device needs every 10 ms, a mix
 * followed by a conversion, and the tests look at the converted frame, the hook's arguments, the
 * level and the fake far-end analysis.
 */
#include "audio/voice_engine/output_mixer.h"

#include <gtest/gtest.h>

#include "testing/fake_media_modules.h"

namespace webrtc {
namespace voe {
namespace {

// A channel that plays a constant value, left and right apart when stereo.
class ConstantParticipant : public MixerParticipant {
public:
  int32_t GetAudioFrame(int frequency, AudioFrame *frame, uint32_t) override {
    // Delivers 10 ms at the rate the mixer asks for, so the block size follows it: 320 samples per
    // channel at 32000 Hz.
    frame->UpdateFrame(0, 0, frequency / 100, frequency, 0, AudioFrame::kVadActive, channels);
    for (int i = 0; i < frame->samples_per_channel_; ++i) {
      frame->data_[i * channels] = left;
      if (channels == 2)
        frame->data_[i * channels + 1] = right;
    }
    return 0;
  }
  void NewParticipantCount(int) override {}

  int channels = 1;
  int16_t left = 1000, right = 3000;
};

class CountingHook : public VoEMediaProcess {
public:
  void Process(int channel, int type, int16_t *, int samples, int rate, bool stereo) override {
    ++calls;
    last_channel = channel;
    last_type = type;
    last_samples = samples;
    last_rate = rate;
    last_stereo = stereo;
  }
  int calls = 0, last_channel = 0, last_type = 0, last_samples = 0, last_rate = 0;
  bool last_stereo = false;
};

class OutputMixerTest : public testing::Test {
protected:
  void SetUp() override {
    mixer_.reset(OutputMixer::Create(modules_));
    ASSERT_NE(nullptr, mixer_);
    mixer_->SetAudioProcessingModule(&far_end_);
    ASSERT_EQ(0, mixer_->SetMixabilityStatus(&participant_, true));
  }
  // Takes the participant out of the mix while both still exist.
  void TearDown() override { mixer_->SetMixabilityStatus(&participant_, false); }
  void Cycle(int frequency, int channels) {
    ASSERT_EQ(0, mixer_->MixActiveChannels(0));
    ASSERT_EQ(0, mixer_->GetMixedAudio(frequency, channels, &out_));
  }

  test::FakeMediaModules modules_;
  test::FakeAudioProcessing far_end_;
  ConstantParticipant participant_;
  // Declared after the modules, the far-end analysis and the participant, so it is destroyed
  // before the objects it was given.
  std::unique_ptr<OutputMixer> mixer_;
  AudioFrame out_;
};

TEST_F(OutputMixerTest, ConvertsTheMixToTheDeviceFormat) {
  struct Case {
    int mix_channels, frequency, channels;
    int samples_per_channel;
    int16_t first, second;
  };
  // The first row copies mono 1000 to both sides; the second folds 1000 on the left and 3000 on
  // the right to their mean, 2000.
  const Case cases[] = {{1, 48000, 2, 480, 1000, 1000},
                        {2, 16000, 1, 160, 500 + 1500, 500 + 1500},
                        {2, 32000, 2, 320, 1000, 3000},
                        {1, 8000, 1, 80, 1000, 1000}};
  for (const Case &c : cases) {
    participant_.channels = c.mix_channels;
    Cycle(c.frequency, c.channels);
    Cycle(c.frequency, c.channels); // past the first cycle's ramp
    EXPECT_EQ(c.samples_per_channel, out_.samples_per_channel_) << c.frequency;
    EXPECT_EQ(c.channels, out_.num_channels_) << c.frequency;
    EXPECT_EQ(c.frequency, out_.sample_rate_hz_);
    // The resampler's filters keep a level to within a few parts in a thousand.
    EXPECT_NEAR(c.first, out_.data_[60], c.first / 100) << c.frequency;
    // In stereo output 60 and 61 are the left and right of one sample; in mono output they are
    // neighbours in time. For 1000 the tolerance is 10.
    EXPECT_NEAR(c.second, out_.data_[61], c.second / 100) << c.frequency;
  }
  // Four cases of two cycles each.
  EXPECT_EQ(8, far_end_.analysed) << "every mix is the far-end signal";
  EXPECT_EQ(32000, far_end_.last_reverse_rate);
}

TEST_F(OutputMixerTest, LocalToneOnTheLeftForItsLength) {
  participant_.channels = 2;
  participant_.left = participant_.right = 0;
  EXPECT_EQ(-1, mixer_->PlayDtmfTone(16, 160, 10));
  EXPECT_EQ(-1, mixer_->PlayDtmfTone(1, 160, 37));
  ASSERT_EQ(0, mixer_->PlayDtmfTone(1, 160, 10));
  int cycles_with_tone = 0;
  // Twenty cycles outlast the tone's 16, so the count also shows that it stops. The participant is
  // silent, so a non-zero sample comes from the tone.
  for (int cycle = 0; cycle < 20; ++cycle) {
    Cycle(32000, 2);
    bool left = false, right = false;
    for (int i = 0; i < 320; ++i) {
      left |= out_.data_[2 * i] != 0;
      right |= out_.data_[2 * i + 1] != 0;
    }
    EXPECT_FALSE(right) << "cycle " << cycle;
    cycles_with_tone += left ? 1 : 0;
  }
  EXPECT_EQ(16, cycles_with_tone) << "160 ms at 320 samples a cycle";
}

TEST_F(OutputMixerTest, HookSeesTheMixUntilRemoved) {
  CountingHook hook;
  mixer_->RegisterExternalMediaProcessing(&hook);
  Cycle(48000, 1);
  EXPECT_EQ(1, hook.calls);
  EXPECT_EQ(-1, hook.last_channel);
  EXPECT_EQ(kPlaybackAllChannelsMixed, hook.last_type);
  // The hook gets the mix at its own 32000 Hz, 320 samples per 10 ms, not at the 48000 Hz asked of
  // Cycle.
  EXPECT_EQ(320, hook.last_samples);
  EXPECT_EQ(32000, hook.last_rate);
  mixer_->DeRegisterExternalMediaProcessing();
  Cycle(48000, 1);
  EXPECT_EQ(1, hook.calls);
}

TEST_F(OutputMixerTest, LevelOfTheMix) {
  participant_.left = 9000;
  // Eleven cycles of 10 ms account for the 110 ms duration below.
  for (int i = 0; i < 11; ++i)
    Cycle(16000, 1);
  EXPECT_EQ(9000u, mixer_->GetSpeechOutputLevelFullRange());
  EXPECT_EQ(5u, mixer_->GetSpeechOutputLevel());
  EXPECT_EQ(110, mixer_->Level().Duration());
  mixer_->ClearLevel();
  EXPECT_EQ(0, mixer_->Level().Duration());
}

TEST(OutputMixerCreateTest, NoMixerWithoutALimiter) {
  test::FakeMediaModules modules;
  modules.fail_processing = true;
  EXPECT_EQ(nullptr, OutputMixer::Create(modules));
}

} // namespace
} // namespace voe
} // namespace webrtc
