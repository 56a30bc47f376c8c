/*
 * Feeds the mixer constant-valued frames, so that each expected sample can be worked out by hand:
 * half of every value, summed, then doubled. This relies on the fake limiter leaving the samples
 * as they are and only recording its settings and calls. Several tests run one cycle first and
 * check the next, because a newcomer's first 80 values are faded. The last test checks the energy
 * and fade functions on their own.
 */
#include "audio/voice_engine/audio_conference_mixer_impl.h"

#include <gtest/gtest.h>

#include "audio/voice_engine/audio_frame_manipulator.h"
#include "media/audio_frame.h"
#include "testing/fake_audio_processing.h"

namespace webrtc {
namespace {

// A participant whose frames hold one value throughout. The tests change its fields between cycles
// to make it louder, silent, stereo or unable to deliver.
class Participant : public MixerParticipant {
public:
  Participant(int id, int16_t value, int vad = AudioFrame::kVadActive)
      : id_(id), value_(value), vad_(vad) {}
  int32_t GetAudioFrame(int frequency, AudioFrame *frame, uint32_t) override {
    if (fail_)
      return -1;
    frame->UpdateFrame(id_, 0, frequency / 100, frequency, 0, vad_, channels_);
    // Samples are interleaved, so a stereo frame at 32 kHz has 640 values to fill.
    for (int i = 0; i < frame->samples_per_channel_ * channels_; ++i)
      frame->data_[i] = value_;
    return 0;
  }
  void NewParticipantCount(int count) override { told_count_ = count; }

  int id_;
  int16_t value_;
  int vad_;
  int channels_ = 1;
  bool fail_ = false;
  int told_count_ = 0;
};

class AudioConferenceMixerTest : public testing::Test {
protected:
  void SetUp() override {
    auto limiter = std::make_unique<test::FakeAudioProcessing>();
    // Taken before the move: the mixer owns the limiter afterwards, so this pointer is good only
    // while mixer_ lives.
    limiter_ = limiter.get();
    mixer_.reset(AudioConferenceMixerImpl::Create(std::move(limiter)));
    ASSERT_NE(nullptr, mixer_);
  }

  test::FakeAudioProcessing *limiter_ = nullptr;
  std::unique_ptr<AudioConferenceMixerImpl> mixer_;
  AudioFrame mixed_;
};

TEST_F(AudioConferenceMixerTest, LimiterIsSetUpInFixedDigitalMode) {
  EXPECT_EQ(GainControl::kFixedDigital, limiter_->gain.mode_value);
  EXPECT_EQ(7, limiter_->gain.target_level);
  EXPECT_EQ(0, limiter_->gain.compression_gain);
  EXPECT_TRUE(limiter_->gain.limiter);
  EXPECT_TRUE(limiter_->gain.enabled);

  auto refusing = std::make_unique<test::FakeAudioProcessing>();
  // Init fails at set_config, so Create deletes the half-made mixer and returns null.
  refusing->gain.refuse_config = true;
  EXPECT_EQ(nullptr, AudioConferenceMixerImpl::Create(std::move(refusing)));
  EXPECT_EQ(nullptr, AudioConferenceMixerImpl::Create(nullptr));
}

TEST_F(AudioConferenceMixerTest, OneParticipantIsCopiedUnchanged) {
  Participant one(4, 12345);
  // A flag left over from elsewhere, which registering has to clear.
  one.SetMixed(true);
  ASSERT_EQ(0, mixer_->SetMixabilityStatus(&one, true));
  EXPECT_EQ(-1, mixer_->SetMixabilityStatus(&one, true));
  mixer_->Mix(&mixed_, 0); // first cycle ramps in
  ASSERT_EQ(0, mixer_->Mix(&mixed_, 10));
  EXPECT_EQ(320, mixed_.samples_per_channel_);
  EXPECT_EQ(32000, mixed_.sample_rate_hz_);
  EXPECT_EQ(4, mixed_.id_) << "the copy carries the participant's header";
  EXPECT_EQ(12345, mixed_.data_[0]);
  EXPECT_EQ(12345, mixed_.data_[319]);
  EXPECT_EQ(0, limiter_->processed) << "a single participant is not limited";
  EXPECT_EQ(1, one.told_count_);
  EXPECT_TRUE(one.WasMixed());
}

TEST_F(AudioConferenceMixerTest, TwoParticipantsAreHalvedLimitedAndRestored) {
  Participant a(0, 1000), b(1, -3000);
  mixer_->SetMixabilityStatus(&a, true);
  mixer_->SetMixabilityStatus(&b, true);
  // The first cycle takes both through their fade in, so the second one is at full weight. The
  // limiter runs in both, hence a count of 2.
  mixer_->Mix(&mixed_, 0);
  mixer_->Mix(&mixed_, 10);
  EXPECT_EQ(2 * (500 - 1500), mixed_.data_[100]);
  EXPECT_EQ(2, limiter_->processed);
  EXPECT_EQ(32000, limiter_->rate_hz);
  // The sum keeps the mixer's own id, unlike the copy made for a single participant.
  EXPECT_EQ(-1, mixed_.id_);
}

TEST_F(AudioConferenceMixerTest, LoudestThreeOfFourAreMixedWithRamps) {
  Participant p1(1, 100), p2(2, 200), p3(3, 300), p4(4, 400);
  for (Participant *p : {&p1, &p2, &p3, &p4})
    mixer_->SetMixabilityStatus(p, true);
  // The first three fill the mix, then p4 displaces p1 as the quietest. p1 was not heard before,
  // so its frame is dropped without a fade.
  mixer_->Mix(&mixed_, 0);
  EXPECT_FALSE(p1.WasMixed());
  EXPECT_TRUE(p2.WasMixed() && p3.WasMixed() && p4.WasMixed());
  EXPECT_EQ(0, mixed_.data_[0]) << "newcomers ramp in from silence";
  // Value 200 lies past the 80 of the ramp, so it shows full weight.
  EXPECT_EQ(2 * (100 + 150 + 200), mixed_.data_[200]);
  EXPECT_EQ(4, p1.told_count_);

  // The fourth falls quiet below the others: it leaves the mix with a fade out.
  p4.value_ = 50;
  mixer_->Mix(&mixed_, 10);
  EXPECT_FALSE(p4.WasMixed());
  EXPECT_TRUE(p1.WasMixed() && p2.WasMixed() && p3.WasMixed());
  // p1 starts from 0 and p4 still has its full 25 after halving, so the first value is 2 * (0 +
  // 100 + 150 + 25) = 550.
  EXPECT_EQ(2 * (100 + 150 + 25), mixed_.data_[0]) << "p1 ramps in, p4 ramps out";
  EXPECT_EQ(2 * (50 + 100 + 150), mixed_.data_[200]) << "p4 silent after its ramp";
}

TEST_F(AudioConferenceMixerTest, SilentParticipantsStayOnlyWhileNobodySpeaks) {
  Participant a(0, 1000), b(1, 2000);
  mixer_->SetMixabilityStatus(&a, true);
  mixer_->SetMixabilityStatus(&b, true);
  mixer_->Mix(&mixed_, 0);
  a.vad_ = b.vad_ = AudioFrame::kVadPassive;
  mixer_->Mix(&mixed_, 10);
  EXPECT_TRUE(a.WasMixed() && b.WasMixed()) << "both silent, both mixed before";
  // Value 5 would be reduced by a ramp, so the full 3000 shows that staying in the mix causes no
  // new fade.
  EXPECT_EQ(2 * (500 + 1000), mixed_.data_[5]);

  Participant c(2, 500, AudioFrame::kVadPassive);
  // c is silent and its flag was cleared on joining, so it has no claim to a place even without b
  // speaking.
  mixer_->SetMixabilityStatus(&c, true);
  b.vad_ = AudioFrame::kVadActive;
  mixer_->Mix(&mixed_, 20);
  EXPECT_FALSE(a.WasMixed()) << "a silent participant leaves when someone speaks";
  EXPECT_TRUE(b.WasMixed());
  EXPECT_FALSE(c.WasMixed()) << "never mixed, so not mixed while silent";
}

TEST_F(AudioConferenceMixerTest, FailingParticipantAndStereoAnonymous) {
  Participant a(0, 1000), b(1, 1000), anon(9, 400);
  anon.channels_ = 2;
  mixer_->SetMixabilityStatus(&a, true);
  mixer_->SetMixabilityStatus(&b, true);
  EXPECT_EQ(-1, mixer_->SetAnonymousMixabilityStatus(&anon, true)) << "never made mixable";
  mixer_->SetMixabilityStatus(&anon, true);
  EXPECT_EQ(0, mixer_->SetAnonymousMixabilityStatus(&anon, true));
  // b stays registered but delivers nothing, so only `a` and the anonymous participant reach the
  // sum.
  b.fail_ = true;
  mixer_->Mix(&mixed_, 0);
  mixer_->Mix(&mixed_, 10);
  EXPECT_FALSE(b.WasMixed());
  EXPECT_EQ(2, mixed_.num_channels_);
  // Values 300 and 301 are the two channels of one moment; both have to be 1400.
  EXPECT_EQ(2 * (500 + 200), mixed_.data_[300]) << "mono participant spread to both channels";
  EXPECT_EQ(2 * (500 + 200), mixed_.data_[301]);
}

TEST(AudioFrameManipulatorTest, EnergyAndRamps) {
  AudioFrame frame;
  frame.UpdateFrame(0, 0, 320, 32000, 0, 0, 1);
  for (int i = 0; i < 320; ++i)
    frame.data_[i] = 32767;
  // The ull suffix makes the product 64 bits wide: it is 343576412480, too large for 32.
  EXPECT_EQ(320ull * 32767 * 32767, CalculateEnergy(frame));

  RampIn(frame);
  EXPECT_EQ(0, frame.data_[0]);
  // 32767 * 0.5063 is about 16589.9, and the cast cuts it to 16589, as RampIn does.
  EXPECT_EQ(static_cast<int16_t>(32767 * 0.5063f), frame.data_[40]);
  EXPECT_EQ(32767, frame.data_[79]);
  EXPECT_EQ(32767, frame.data_[80]);

  for (int i = 0; i < 320; ++i)
    frame.data_[i] = 1000;
  // Refilled beforehand, because RampIn changed the values in place.
  RampOut(frame);
  EXPECT_EQ(1000, frame.data_[0]);
  EXPECT_EQ(0, frame.data_[79]);
  EXPECT_EQ(0, frame.data_[80]);
  EXPECT_EQ(0, frame.data_[319]);
}

} // namespace
} // namespace webrtc
