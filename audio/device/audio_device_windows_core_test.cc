/*
 * Runs the Core Audio back-end through the device module against virtual endpoints, which generate
 * tones on the capture side and write WAV files on the render side. A test registers its endpoints
 * first, then creates the module and starts the streams, since the module's support check depends
 * on the endpoints present. The loopback transport keeps the recorded blocks and the play
 * requests, and the assertions compare these, or the state of the endpoint objects, with
 * worked-out values. Streams are stopped before the collected audio is examined.
 */
#include "audio/device/audio_device_windows_core.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/device/audio_device_module_impl.h"
#include "platform/core_audio/voice_capture_dmo.h"
#include "platform/sound_endpoints/endpoint_registry.h"
#include "testing/virtual_device_fixture.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

using sound_endpoints::EndpointRegistry;

// Given as an index, this value asks for the default device instead of a position in the list.
constexpr uint16_t kDefault = 0xFFFF;

// The overload without arguments hides the fixture's own CreateModule, which is why the call
// inside has to be qualified.
class CoreAudioTest : public test::VirtualDeviceTest {
protected:
  void CreateModule() { VirtualDeviceTest::CreateModule(AudioDeviceModule::kWindowsCoreAudio); }
};

// Both ends run at 48000 Hz, so no clock correction is due and each recorded block must report a
// drift of 0.
TEST_F(CoreAudioTest, ToneCapturedFromOneDeviceIsPlayedToAnotherWithoutGaps) {
  AddEndpoint("capture,id=tone-mic,name=Tone,tone=440,amplitude=8000,rate=48000,channels=1");
  AddEndpoint("render,id=file-spk,name=File,file=" + Path("out.wav") + ",rate=48000,channels=1");
  CreateModule();
  StartBoth();
  ASSERT_TRUE(transport_.WaitForBlocks(200, 200)) << "two seconds of blocks";
  StopBoth();
  ExpectGaplessLoopbackAt48k(Path("out.wav"));
  for (const auto &block : transport_.blocks())
    ASSERT_EQ(0, block.drift);
}

// A device that runs only at 44.1 kHz is used as 44 kHz in blocks of 440, and the other side's
// drift values make up for the difference.
TEST_F(CoreAudioTest, DeviceOnlyAt44100RunsAs44000WithDriftOnTheOtherSide) {
  // One side runs at 44100 Hz in each case. Drift is usual_drift except on every nth block, where
  // the accumulated fraction adds one more sample in the same direction.
  struct Case {
    int capture_rate, render_rate;
    uint32_t recorded_block, recorded_rate, played_block, played_rate;
    int32_t usual_drift, every_nth_drift;
    size_t nth;
    // 48000 / 44000 adds up to whole samples every eleven blocks; 48000 / 44100 leaves a
    // remainder, so only its first round is exact.
    size_t rounds;
  } cases[] = {
      {48000, 44100, 480, 48000, 440, 44000, 1, 2, 11, 3},
      {44100, 48000, 440, 44000, 480, 48000, -1, -2, 12, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "capture " << c.capture_rate << ", render " << c.render_rate);
    // The capture rate goes into the ids and the file name, keeping the endpoints and output of
    // the two cases apart.
    std::string n = std::to_string(c.capture_rate);
    AddEndpoint("capture,id=mic" + n + ",tone=440,rate=" + std::to_string(c.capture_rate) +
                ",channels=1");
    AddEndpoint("render,id=spk" + n + ",file=" + Path(n + ".wav") +
                ",rate=" + std::to_string(c.render_rate) + ",channels=1");
    // Gives each case a new transport, so that blocks[0] is the first block of this case and the
    // drift count starts there.
    ResetTransport(440);
    CreateModule();
    StartBoth();
    // Waits for 3 * 11 = 33 recorded blocks in the first case and 12 in the second. The one
    // playout block makes sure played.front() exists below.
    ASSERT_TRUE(transport_.WaitForBlocks(c.rounds * c.nth, 1));
    StopBoth();
    std::vector<test::LoopbackTransport::Block> blocks = transport_.blocks();
    for (size_t i = 0; i < c.rounds * c.nth; ++i) {
      ASSERT_EQ(c.recorded_block, blocks[i].samples_per_channel) << "block " << i;
      ASSERT_EQ(c.recorded_rate, blocks[i].rate) << "block " << i;
      // The index is zero-based, so in the first case blocks 10, 21 and 32 carry the 2. Ten ones
      // and a two make 12 samples in eleven blocks, which is exactly 11 * 48000 / 44000.
      int32_t drift = (i + 1) % c.nth == 0 ? c.every_nth_drift : c.usual_drift;
      ASSERT_EQ(drift, blocks[i].drift) << "block " << i;
    }
    std::vector<test::LoopbackTransport::Block> played = transport_.play_requests();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(c.played_block, played.front().samples_per_channel);
    EXPECT_EQ(c.played_rate, played.front().rate);
    // Clears the endpoints so that the next case can't pick up a device of this one as its
    // default.
    RemoveEndpoints();
  }
}

// Rates are tried 48000, 44100, 16000, 96000, 32000, 8000, each with the preferred channel count
// first; the virtual endpoints answer a closest match for anything else, which is a refusal.
TEST_F(CoreAudioTest, FormatNegotiationTakesTheFirstExactlySupportedCandidate) {
  // formats may list several rate and channel pairs for one endpoint. rate is what the module
  // reports, hence 44000 for a 44100 Hz device, and it is not checked when init is -1.
  struct Case {
    const char *formats;
    bool stereo_preferred;
    int32_t init;
    uint32_t rate;
    bool stereo;
  } cases[] = {
      {"rate=16000,channels=1", true, 0, 16000, false},
      {"rate=8000,channels=2,rate=96000,channels=1", true, 0, 96000, false},
      {"rate=32000,channels=2,rate=32000,channels=1", false, 0, 32000, false},
      {"rate=32000,channels=2,rate=32000,channels=1", true, 0, 32000, true},
      {"rate=44100,channels=2", true, 0, 44000, true},
      {"rate=22050,channels=1", true, -1, 0, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formats);
    std::string id = "spk-formats-" + std::to_string(n++);
    AddEndpoint("render,id=" + id + ",file=" + Path(id + ".wav") + "," + c.formats);
    // A device that can't play leaves the module's support check false: the back-end is made
    // here directly.
    EXPECT_EQ(c.init == 0, AudioDeviceWindowsCore::CheckSupport());
    module_.reset(AudioDeviceModuleImpl::Create(
        0, nullptr, std::unique_ptr<AudioDeviceGeneric>(new AudioDeviceWindowsCore(0))));
    ASSERT_EQ(0, module_->Init());
    // Counting the devices first also gives the position of the last listed endpoint, which is
    // selected explicitly instead of relying on the default.
    ASSERT_EQ(0, module_->SetPlayoutDevice(uint16_t(module_->PlayoutDevices() - 1)));
    // The preference has to be set before InitPlayout, because the channel order matters while the
    // format is being chosen. The two 32000 Hz cases differ in nothing else.
    ASSERT_EQ(0, module_->SetStereoPlayout(c.stereo_preferred));
    // Starts as the opposite of the expected answer, so a call that returns 0 without writing the
    // result fails the check; stereo below is treated the same way.
    bool available = c.init != 0;
    EXPECT_EQ(0, module_->PlayoutIsAvailable(&available));
    EXPECT_EQ(c.init == 0, available);
    EXPECT_EQ(c.init, module_->InitPlayout());
    if (c.init == 0) {
      uint32_t rate = 0;
      bool stereo = !c.stereo;
      EXPECT_EQ(0, module_->PlayoutSampleRate(&rate));
      EXPECT_EQ(c.rate, rate);
      EXPECT_EQ(0, module_->StereoPlayout(&stereo));
      EXPECT_EQ(c.stereo, stereo);
    }
    // The module goes first, so that the back-end has let go of the endpoint before it leaves the
    // registry.
    module_.reset();
    EndpointRegistry::Instance().Remove(id);
  }
}

TEST_F(CoreAudioTest, NamesIdsAndSelection) {
  std::string long_name;
  for (int i = 0; i < 70; ++i)
    long_name += "\xC3\xA9"; // 140 bytes of 'é'
  AddEndpoint("capture,id=first-mic,name=First,tone=300,rate=48000,channels=1");
  AddEndpoint("capture,id=second-mic,name=" + long_name + ",tone=300,rate=48000,channels=1");
  AddEndpoint("render,id=only-spk,name=Speaker,file=" + Path("spk.wav") + ",rate=48000,channels=2");
  CreateModule();
  ASSERT_EQ(2, module_->RecordingDevices());
  ASSERT_EQ(1, module_->PlayoutDevices());

  // The 140-byte name comes back as 126 bytes, which is 63 whole two-byte letters. Index 2 is one
  // past the end and must fail.
  ExpectRecordingDeviceNames({
      {kDefault, 0, "First", "first-mic"},
      {0, 0, "First", "first-mic"},
      {1, 0, long_name.substr(0, 126), "second-mic"},
      {2, -1, "", ""},
  });
  char name[kAdmMaxDeviceNameSize], guid[kAdmMaxGuidSize];
  EXPECT_EQ(0, module_->PlayoutDeviceName(kDefault, name, guid));
  EXPECT_STREQ("Speaker", name);
  EXPECT_EQ(-1, module_->PlayoutDeviceName(1, name, guid));

  // Selection is refused while the stream is initialised and keeps the old device.
  ASSERT_EQ(0, module_->SetRecordingDevice(1));
  ASSERT_EQ(0, module_->InitRecording());
  EXPECT_EQ(-1, module_->SetRecordingDevice(0));
  EXPECT_EQ(-1, module_->SetRecordingDeviceKind(AudioDeviceModule::kDefaultDevice));
  EXPECT_EQ(-1, module_->SetRecordingDevice(2));
  ASSERT_EQ(0, module_->StartRecording());
  // One recorded block shows that the stream still works after the refused selections; no playout
  // is started here, so no play request is awaited.
  ASSERT_TRUE(transport_.WaitForBlocks(1, 0));
  EXPECT_EQ(0, module_->StopRecording());
  // Accepted again, because StopRecording also ends the initialised state that blocked the earlier
  // calls.
  EXPECT_EQ(0, module_->SetRecordingDeviceKind(AudioDeviceModule::kDefaultCommunicationDevice));
}

TEST_F(CoreAudioTest, VolumesAndMutesReachTheEndpointAndTheSession) {
  AddEndpoint("capture,id=vol-mic,tone=300,rate=48000,channels=1");
  AddEndpoint("render,id=vol-spk,file=" + Path("vol.wav") + ",rate=48000,channels=1");
  CreateModule();
  auto mic = EndpointRegistry::Instance().Find("vol-mic");
  auto speaker = EndpointRegistry::Instance().Find("vol-spk");

  uint32_t volume = 0;
  EXPECT_EQ(-1, module_->MaxMicrophoneVolume(&volume)) << "before the microphone is initialised";
  ASSERT_EQ(0, module_->InitMicrophone());
  ASSERT_EQ(0, module_->InitSpeaker());
  EXPECT_EQ(0, module_->MaxMicrophoneVolume(&volume));
  EXPECT_EQ(255u, volume);
  EXPECT_EQ(-1, module_->SetMicrophoneVolume(256));
  EXPECT_EQ(0, module_->SetMicrophoneVolume(255));
  EXPECT_FLOAT_EQ(1.0f, mic->Volume());
  mic->SetVolume(0.5f);
  // The level was changed on the endpoint behind the module's back, so this proves it is read
  // afresh: 0.5 * 255 = 127.5, reported as 127.
  EXPECT_EQ(0, module_->MicrophoneVolume(&volume));
  EXPECT_EQ(127u, volume);

  EXPECT_EQ(0, module_->SetSpeakerVolume(51));
  EXPECT_EQ(0, module_->SpeakerVolume(&volume));
  EXPECT_EQ(51u, volume);
  EXPECT_FLOAT_EQ(1.0f, speaker->Volume()) << "the session volume, not the endpoint's";

  bool muted = false;
  // From here the two mutes are told apart: first the endpoint alone is muted, then neither, then
  // the session alone, and SpeakerMute has to report the combination each time.
  speaker->SetMute(true);
  EXPECT_EQ(0, module_->SpeakerMute(&muted));
  EXPECT_TRUE(muted) << "the endpoint is muted";
  EXPECT_EQ(0, module_->SetSpeakerMute(false));
  EXPECT_FALSE(speaker->Mute()) << "unmuting the session unmutes the endpoint too";
  EXPECT_EQ(0, module_->SetSpeakerMute(true));
  EXPECT_FALSE(speaker->Mute());
  EXPECT_EQ(0, module_->SpeakerMute(&muted));
  EXPECT_TRUE(muted) << "the session is muted";

  // The microphone has no session mute in between, so the call shows up directly on the endpoint.
  EXPECT_EQ(0, module_->SetMicrophoneMute(true));
  EXPECT_TRUE(mic->Mute());
  EXPECT_EQ(0, module_->MicrophoneMute(&muted));
  EXPECT_TRUE(muted);
}

TEST_F(CoreAudioTest, BuiltInEchoCancellerRemovesThePlayedToneAndKeepsTheNearEnd) {
  const double kFar = 500, kNear = 1700;
  // The microphone hears the near end and, 20 ms late, three quarters of what the speaker plays.
  AddEndpoint("render,id=echo-spk,file=" + Path("echo.wav") + ",rate=48000,channels=1");
  AddEndpoint("capture,id=echo-mic,tone=1700,amplitude=3000,echo_of=echo-spk,echo_delay_ms=20,"
              "echo_gain=0.75,rate=16000,channels=1");
  // The far end is a 500 Hz tone and the near end 1700 Hz, which lets the two be measured
  // separately in the same recording.
  ResetTransport(kFar);
  CreateModule();
  ASSERT_TRUE(module_->BuiltInAECIsEnabled() == false);
  ASSERT_EQ(0, module_->EnableBuiltInAEC(true));
  ASSERT_EQ(0, module_->InitRecording());
  EXPECT_EQ(-1, module_->EnableBuiltInAEC(false)) << "refused once recording is initialised";
  EXPECT_TRUE(module_->BuiltInAECIsEnabled());
  ASSERT_EQ(0, module_->InitPlayout());
  // The refused start must leave recording initialised, since the second StartRecording below
  // succeeds without another InitRecording.
  EXPECT_EQ(-1, module_->StartRecording()) << "the DMO loop needs playout running";
  ASSERT_EQ(0, module_->StartPlayout());
  ASSERT_EQ(0, module_->StartRecording());
  ASSERT_TRUE(transport_.WaitForBlocks(500, 1)) << "five seconds of blocks";
  StopBoth();

  std::vector<test::LoopbackTransport::Block> blocks = transport_.blocks();
  for (const auto &block : blocks) {
    // The canceller delivers 16000 Hz, so a 10 ms block is 160 samples, and it reports no drift.
    ASSERT_EQ(160u, block.samples_per_channel);
    ASSERT_EQ(16000u, block.rate);
    ASSERT_EQ(0, block.drift);
  }
  // The last second, after the canceller adapted, against what the microphone heard: the near
  // end at 3000 and the echo at 6000.
  std::vector<int16_t> cleaned = transport_.recorded();
  ASSERT_GE(cleaned.size(), 16000u);
  // One second holds whole cycles of both tones, 500 and 1700, so neither leaks into the other's
  // measurement.
  const int16_t *last = cleaned.data() + cleaned.size() - 16000;
  double far = testing_media::GoertzelPower(last, 16000, kFar, 16000);
  double near = testing_media::GoertzelPower(last, 16000, kNear, 16000);
  // Measures a pure tone of known amplitude with the same function and length, giving a reference
  // the recorded powers can be divided by without knowing the function's scale.
  auto power_of_tone = [](double frequency, int amplitude) {
    std::vector<int16_t> tone(16000);
    for (int i = 0; i < 16000; ++i)
      tone[i] = int16_t(amplitude * std::sin(2 * 3.14159265358979 * frequency * i / 16000));
    return testing_media::GoertzelPower(tone.data(), tone.size(), frequency, 16000);
  };
  // These are power ratios in decibels. More than 12 dB means an echo of 6000 has to fall below
  // about 1500 in amplitude, and the 3 dB allowed for the near end spans roughly 2120 to 4240
  // around 3000.
  EXPECT_GT(10 * std::log10(power_of_tone(kFar, 6000) / far), 12) << "echo attenuated";
  EXPECT_GT(10 * std::log10(near / far), 6) << "echo below the near end";
  EXPECT_LT(std::fabs(10 * std::log10(near / power_of_tone(kNear, 3000))), 3) << "near end kept";
}

TEST_F(CoreAudioTest, GainControlSetsAndReadsTheMicrophoneLevel) {
  // The two numbers are the same level on both scales: 51 / 255 = 0.2.
  ExpectGainControlSetsAndReadsTheMicrophoneLevel(AudioDeviceModule::kWindowsCoreAudio, 51, 0.2f);
}

TEST_F(CoreAudioTest, WithoutTheDmoTheBuiltInCancellerIsRefused) {
  // The switch is an environment variable of the whole process, so it is set before the module is
  // created and removed at the end to leave the DMO available to later tests.
  setenv(core_audio::VoiceCaptureDmo::kSwitchVariable, "off", 1);
  AddEndpoint("capture,id=nodmo-mic,tone=300,rate=48000,channels=1");
  AddEndpoint("render,id=nodmo-spk,file=" + Path("nodmo.wav") + ",rate=48000,channels=1");
  CreateModule();
  EXPECT_EQ(-1, module_->EnableBuiltInAEC(true));
  EXPECT_FALSE(module_->BuiltInAECIsEnabled());
  unsetenv(core_audio::VoiceCaptureDmo::kSwitchVariable);
}

} // namespace
} // namespace webrtc
