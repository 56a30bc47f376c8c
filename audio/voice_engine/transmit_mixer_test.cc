/*
 * Drives the mixer with blocks of 10 ms and checks the results in the fake modules behind it, the
 * hooks and the mixer's getters. The fixture creates the mixer without threads, so each call runs
 * to its end on the test's own thread. Timestamps and counters carry over from one captured block
 * to the next, so the order of steps within a test matters. The last test uses a real worker
 * thread to cover destruction.
 */
#include "audio/voice_engine/transmit_mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/fake_media_modules.h"

namespace webrtc {
namespace voe {
namespace {

// L16 at 16000 Hz, mono, in the codec table.
constexpr int kL16Mono16k = 2;

// Keeps the arguments of the latest call and copies the first sample out, so nothing points into
// the mixer's buffer afterwards. One sample is enough to tell muted blocks from constant ones.
class RecordingHook : public VoEMediaProcess {
public:
  void Process(int channel, int type, int16_t *samples, int samples_per_channel, int rate,
               bool stereo) override {
    ++calls;
    last_channel = channel;
    last_type = type;
    last_samples = samples_per_channel;
    last_rate = rate;
    last_stereo = stereo;
    first_sample = samples[0];
  }
  int calls = 0, last_channel = 0, last_type = 0, last_samples = 0, last_rate = 0;
  int first_sample = 0;
  bool last_stereo = false;
};

// mixer_ is declared after modules_ and near_end_, so it is destroyed before the fakes it points
// to.
class TransmitMixerTest : public testing::Test {
protected:
  void SetUp() override {
    mixer_.reset(TransmitMixer::Create(nullptr, nullptr, modules_));
    ASSERT_NE(nullptr, mixer_);
    mixer_->SetAudioProcessingModule(&near_end_);
  }
  void SetCodec(int row) {
    ASSERT_EQ(0, mixer_->SetSendCodec(*AudioCodingModule::Codec(row), true));
  }
  int32_t Capture(int rate, int channels, int16_t value) {
    // A hundredth of the rate is 10 ms: 48000 Hz in stereo gives 480 samples per channel, 960 in
    // all.
    std::vector<int16_t> samples(static_cast<size_t>(rate / 100 * channels), value);
    // The fixed delay of 30, drift of 2 and microphone level of 120 are the values the tests look
    // for in the near-end fake.
    return mixer_->ProcessRecordedData(samples.data(), rate / 100, static_cast<uint8_t>(channels),
                                       rate, 30, 2, 120);
  }

  test::FakeMediaModules modules_;
  test::FakeAudioProcessing near_end_;
  std::unique_ptr<TransmitMixer> mixer_;
  RecordingHook processed_, raw_;
};

TEST_F(TransmitMixerTest, CreationSetsUpTheEncoder) {
  EXPECT_EQ(127, modules_.coding->red_payload_type);
  EXPECT_EQ(1, modules_.coding->resets);
  EXPECT_EQ(mixer_.get(), modules_.rtp->feedback);
  EXPECT_NE(nullptr, mixer_->CreateRtpRtcp(4));
  // The module must appear in the manager under the channel's own id and be gone after the
  // matching destroy.
  EXPECT_EQ(1u, modules_.rtp->modules.count(4));
  mixer_->DestroyRtpRtcp(4);
  EXPECT_EQ(0u, modules_.rtp->modules.count(4));
}

TEST_F(TransmitMixerTest, NoSendCodecDropsTheBlock) {
  EXPECT_EQ(-1, Capture(16000, 1, 1000));
  EXPECT_EQ(0, mixer_->Level().Duration()) << "nothing metered";
  EXPECT_EQ(0, near_end_.processed);
  // The mixer stores the device's level before it tries the conversion, so even a dropped block
  // updates it.
  EXPECT_EQ(120u, mixer_->CaptureLevel()) << "the device's level stays";
}

TEST_F(TransmitMixerTest, CaptureIsConvertedToTheCodecRateAndProcessed) {
  SetCodec(kL16Mono16k);
  EXPECT_TRUE(modules_.coding->low_rate_mode);
  EXPECT_EQ(1, near_end_.output_channels) << "the codec's channel count";
  mixer_->RegisterExternalMediaProcessing(kRecordingAllChannelsMixed, &processed_);
  mixer_->RegisterExternalMediaProcessing(kRecordingPreprocessing, &raw_);
  // The mixer has no hook for this type. If it took the registration, raw_ would be called more
  // often than the count checked at the end of this test allows.
  mixer_->RegisterExternalMediaProcessing(kPlaybackPerChannel, &raw_);
  near_end_.gain.proposed_level = 99;
  ASSERT_EQ(0, Capture(48000, 2, 700));
  EXPECT_EQ(480, raw_.last_samples);
  EXPECT_EQ(48000, raw_.last_rate);
  EXPECT_TRUE(raw_.last_stereo);
  EXPECT_EQ(-1, raw_.last_channel);
  // 480 samples per channel at 48000 Hz are 160 at 16000 Hz.
  EXPECT_EQ(160, processed_.last_samples);
  EXPECT_EQ(16000, processed_.last_rate);
  EXPECT_TRUE(processed_.last_stereo) << "the frame keeps the capture's two channels";
  EXPECT_EQ(kRecordingAllChannelsMixed, processed_.last_type);
  EXPECT_EQ(2, near_end_.input_channels);
  EXPECT_EQ(16000, near_end_.rate_hz);
  EXPECT_EQ(30, near_end_.delay_ms);
  EXPECT_EQ(1, near_end_.processed);
  EXPECT_EQ(0, near_end_.echo.drift) << "no drift without echo cancellation";
  EXPECT_EQ(120, near_end_.gain.analog_level) << "the device's level goes in";
  EXPECT_EQ(99u, mixer_->CaptureLevel()) << "the level gain control proposes";
  EXPECT_EQ(0, modules_.rtp->frames_sent) << "not sending";

  // The first block left the drift at 0, so the 2 found after this one shows that enabling echo
  // cancellation is what lets it through.
  near_end_.echo.enabled = true;
  mixer_->DeRegisterExternalMediaProcessing(kRecordingPreprocessing);
  Capture(16000, 1, 700);
  EXPECT_EQ(2, near_end_.echo.drift);
  EXPECT_EQ(1, raw_.calls);
  // A change from stereo to mono between blocks must reach the near-end module.
  EXPECT_EQ(1, near_end_.input_channels);
}

TEST_F(TransmitMixerTest, SendingMutingAndTimestamps) {
  SetCodec(kL16Mono16k);
  // These two blocks take timestamps 0 and 160 although nothing is sent, which leaves 320 for the
  // first block that is.
  ASSERT_EQ(0, Capture(16000, 1, 900));
  ASSERT_EQ(0, Capture(16000, 1, 900));
  EXPECT_EQ(0, modules_.coding->encoded_frames) << "sending off: nothing encoded";
  mixer_->StartSend();
  ASSERT_EQ(0, Capture(16000, 1, 900));
  EXPECT_EQ(1, modules_.rtp->frames_sent);
  EXPECT_EQ(320u, modules_.rtp->last_timestamp) << "the timestamp ran on while not sending";
  EXPECT_LT(modules_.rtp->last_level, 127);

  mixer_->SetMute(true);
  EXPECT_TRUE(mixer_->Mute());
  mixer_->RegisterExternalMediaProcessing(kRecordingAllChannelsMixed, &processed_);
  ASSERT_EQ(0, Capture(16000, 1, 900));
  EXPECT_EQ(0, processed_.first_sample) << "muted capture is silence";
  EXPECT_EQ(2, modules_.rtp->frames_sent) << "and still encoded";
  EXPECT_EQ(480u, modules_.rtp->last_timestamp);
  // The muted block reads 127, which is why the audible block above had to stay below it.
  EXPECT_EQ(127, modules_.rtp->last_level);

  modules_.coding->fail_encode = true;
  EXPECT_EQ(-1, Capture(16000, 1, 900));
  modules_.coding->fail_encode = false;
  EXPECT_EQ(0, Capture(16000, 1, 900)) << "the next block is processed normally";
  mixer_->StopSend();
  Capture(16000, 1, 900);
  // Two frames went out before the failed encode and one after it. Neither the failed block nor
  // the one after StopSend adds to the count.
  EXPECT_EQ(3, modules_.rtp->frames_sent);
}

TEST_F(TransmitMixerTest, SettingsFeedbackAndObserver) {
  modules_.coding->refuse_codec = true;
  CodecDescription codec = *AudioCodingModule::Codec(kL16Mono16k);
  EXPECT_EQ(-1, mixer_->SetSendCodec(codec, false));

  mixer_->OnReceivedFeedback(40, 0, 1, 0);
  EXPECT_TRUE(modules_.coding->last_redundancy) << "loss above 25 asks for redundancy";
  // 25 is the threshold itself and must not ask for redundancy, so this pins the strict
  // comparison.
  mixer_->OnReceivedFeedback(25, 0, 0, 0);
  EXPECT_FALSE(modules_.coding->last_redundancy);
  mixer_->OnReceivedFeedback(77, 1, 2, 0);
  EXPECT_EQ(77, modules_.coding->last_loss_report) << "mode 2 is a loss report";
  // Only the first two reports touched redundancy; the loss report must leave it alone.
  EXPECT_EQ(2, modules_.coding->redundancy_calls);

  // One and two participants are the values on either side of the switch.
  mixer_->SetParticipantCount(1);
  EXPECT_TRUE(near_end_.gain.digital_stage);
  mixer_->SetParticipantCount(2);
  EXPECT_FALSE(near_end_.gain.digital_stage);
  EXPECT_EQ(0, mixer_->SetCodingModuleSwitch(true));
  EXPECT_TRUE(modules_.coding->loss_driven_mode);

  // Registration only stores the pointer and compares it with null, so the address of an unrelated
  // object will do. Nothing may be called through it.
  auto *observer = reinterpret_cast<VoiceEngineObserver *>(&codec);
  EXPECT_EQ(0, mixer_->RegisterVoiceEngineObserver(observer));
  EXPECT_EQ(-1, mixer_->RegisterVoiceEngineObserver(observer));
  mixer_->DeRegisterVoiceEngineObserver();
  EXPECT_EQ(0, mixer_->RegisterVoiceEngineObserver(observer));
}

TEST(TransmitMixerWorkerTest, DestructionWaitsForTheWorker) {
  talk_base::Thread worker;
  ASSERT_TRUE(worker.Start());
  test::FakeMediaModules modules;
  std::unique_ptr<TransmitMixer> mixer(TransmitMixer::Create(&worker, nullptr, modules));
  ASSERT_NE(nullptr, mixer);
  // The long delay keeps the message queued until the mixer is destroyed, so the destructor has
  // something to remove.
  worker.PostDelayed(100000, mixer.get(), 5);
  mixer.reset();
  talk_base::MessageList left;
  // The null handler matches messages of any handler, so whatever is still queued ends up in the
  // list.
  worker.Clear(nullptr, talk_base::kAnyMessageId, &left);
  EXPECT_TRUE(left.empty()) << "queued messages of the mixer are removed";
  worker.Stop();
}

} // namespace
} // namespace voe
} // namespace webrtc
