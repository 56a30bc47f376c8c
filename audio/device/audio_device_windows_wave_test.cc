#include "audio/device/audio_device_windows_wave.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound_endpoints/endpoint_registry.h"
#include "platform/wave/mixer_api.h"
#include "testing/virtual_device_fixture.h"
#include "testing/wav_file.h"
#include "gtest/gtest.h"

namespace webrtc {
namespace {

using sound_endpoints::EndpointRegistry;

constexpr uint16_t kDefault = 0xFFFF;
// The wave functions open a device in mono and in stereo (the mixer lookups use stereo output).
const std::string kBothLayouts = ",rate=48000,channels=1,rate=48000,channels=2";

class WaveAudioTest : public test::VirtualDeviceTest {
protected:
  void CreateModule() { VirtualDeviceTest::CreateModule(AudioDeviceModule::kWindowsWaveAudio); }

  void AddMicrophone(const std::string &id, const std::string &extra = "") {
    AddEndpoint("capture,id=" + id + ",tone=440" + extra + kBothLayouts);
  }
  void AddSpeaker(const std::string &id, const std::string &extra = "") {
    AddEndpoint("render,id=" + id + ",file=" + Path(id + ".wav") + extra + kBothLayouts);
  }
};

// Also with drivers whose sample positions wrap at 16 bits (every 1.37 s at 48 kHz): the delay
// estimates follow the wrap instead of jumping by 65536 frames.
TEST_F(WaveAudioTest, ToneCapturedFromOneDeviceIsPlayedToAnotherWithoutGaps) {
  struct Case {
    const char *driver;
    size_t blocks;
  } cases[] = {{"", 200}, {",position_bits=16", 350}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.driver);
    AddMicrophone("wave-mic", c.driver);
    AddSpeaker("wave-spk", c.driver);
    // The device fills its queue up to the threshold at start: the loopback waits that long.
    ResetTransport(0, 150);
    CreateModule();
    int layer = 0;
    EXPECT_EQ(0, module_->ActiveAudioLayer(&layer));
    EXPECT_EQ(AudioDeviceWindowsWave::kWaveAudioLayer, layer);
    StartBoth();
    uint16_t delay = 0, longest = 0;
    for (size_t blocks = 10; blocks <= c.blocks; blocks += 10) {
      ASSERT_TRUE(transport_.WaitForBlocks(blocks, blocks));
      EXPECT_EQ(0, module_->PlayoutDelay(&delay));
      longest = std::max(longest, delay);
    }
    EXPECT_GT(delay, 0) << "the device holds queued audio";
    EXPECT_LT(longest, 200);
    EXPECT_EQ(0, module_->RecordingDelay(&delay));
    EXPECT_LT(delay, 100);
    StopBoth();
    ExpectGaplessLoopbackAt48k(Path("wave-spk.wav"));
    RemoveEndpoints();
  }
}

// Playout begins with three blocks of silence; the first real block follows without a gap.
TEST_F(WaveAudioTest, PlayoutStartsWithThirtyMillisecondsOfSilence) {
  AddMicrophone("silence-mic");
  AddSpeaker("silence-spk");
  ResetTransport(1000);
  CreateModule();
  ASSERT_EQ(0, module_->InitPlayout());
  ASSERT_EQ(0, module_->StartPlayout());
  ASSERT_TRUE(transport_.WaitForBlocks(0, 150));
  EXPECT_EQ(0, module_->StopPlayout());

  testing_media::WavContent played;
  ASSERT_TRUE(testing_media::ReadWav(Path("silence-spk.wav"), played));
  ASSERT_GT(played.samples.size(), 48000u);
  size_t first_loud = 0;
  while (first_loud < played.samples.size() && played.samples[first_loud] == 0)
    ++first_loud;
  EXPECT_EQ(1441u, first_loud) << "1440 frames of silence, then a sine that starts at zero";
  std::vector<int16_t> tone(played.samples.begin() + 1440, played.samples.end());
  EXPECT_EQ(0u, testing_media::ToneBreaks(tone, 48000, 1000, 200)) << "gaps in the tone";
}

TEST_F(WaveAudioTest, NamesIdsAndSelection) {
  std::string long_id;
  for (int i = 0; i < 70; ++i)
    long_id += "\xC3\xA9"; // 140 bytes of 'é'
  AddMicrophone("first-mic", ",name=First");
  AddMicrophone(long_id, ",name=A microphone with a name of forty characters");
  AddSpeaker("only-spk", ",name=Speaker");
  CreateModule();
  ASSERT_EQ(2, module_->RecordingDevices());
  ASSERT_EQ(1, module_->PlayoutDevices());

  ExpectRecordingDeviceNames({
      {kDefault, 0, "First", "first-mic"},
      {0, 0, "First", "first-mic"},
      // Product names are cut by the wave functions' field; ids only by the module's.
      {1, 0, "A microphone with a name of for", long_id.substr(0, 126)},
      {2, -1, "", ""},
  });
  char name[kAdmMaxDeviceNameSize], guid[kAdmMaxGuidSize];
  EXPECT_EQ(0, module_->PlayoutDeviceName(kDefault, name, guid));
  EXPECT_STREQ("Speaker", name);
  EXPECT_STREQ("only-spk", guid);
  EXPECT_EQ(-1, module_->PlayoutDeviceName(1, name, guid));

  EXPECT_EQ(-1, module_->SetPlayoutDevice(1)) << "index equal to the device count";
  ASSERT_EQ(0, module_->SetRecordingDevice(1));
  ASSERT_EQ(0, module_->InitRecording());
  EXPECT_EQ(-1, module_->SetRecordingDevice(0)) << "refused while recording is initialised";
  EXPECT_EQ(-1, module_->SetRecordingDeviceKind(AudioDeviceModule::kDefaultDevice));
  ASSERT_EQ(0, module_->StartRecording());
  ASSERT_TRUE(transport_.WaitForBlocks(1, 0));
  EXPECT_EQ(0, module_->StopRecording());
  ASSERT_EQ(0, module_->SetRecordingDeviceKind(AudioDeviceModule::kDefaultCommunicationDevice));
  ASSERT_EQ(0, module_->InitRecording()) << "the default device through the mapper";
  EXPECT_EQ(0, module_->StopRecording());
}

// Layer 1 is always the wave back-end; layers 0 and 2 fall back to it when Core Audio can't
// open every device.
TEST_F(WaveAudioTest, ModuleFallsBackToWaveWhenCoreAudioCannotOpenEveryDevice) {
  struct Case {
    int layer;
    bool unplayable_device;
    int active_layer;
  } cases[] = {
      {AudioDeviceModule::kWindowsWaveAudio, false, 1},
      {AudioDeviceModule::kWindowsCoreAudio, false, 2},
      {AudioDeviceModule::kPlatformDefaultAudio, false, 2},
      {AudioDeviceModule::kPlatformDefaultAudio, true, 1},
      {AudioDeviceModule::kWindowsCoreAudio, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "layer " << c.layer << ", unplayable " << c.unplayable_device);
    AddMicrophone("fallback-mic");
    AddSpeaker("fallback-spk");
    if (c.unplayable_device)
      AddEndpoint("render,id=odd-spk,file=" + Path("odd.wav") + ",rate=22050,channels=1");
    module_.reset(AudioDeviceModuleImpl::Create(0, nullptr, c.layer));
    ASSERT_TRUE(module_);
    int layer = -1;
    EXPECT_EQ(0, module_->ActiveAudioLayer(&layer));
    EXPECT_EQ(c.active_layer, layer);
    RemoveEndpoints();
  }
}

TEST_F(WaveAudioTest, SpeakerControlsGoThroughTheMixerToTheDevice) {
  struct Case {
    const char *layout;
  } cases[] = {{""}, {",mixer=headphones"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout);
    AddMicrophone("controls-mic");
    AddSpeaker("controls-spk", c.layout);
    CreateModule();
    auto speaker = EndpointRegistry::Instance().Find("controls-spk");

    bool available = false;
    EXPECT_EQ(0, module_->SpeakerVolumeIsAvailable(&available));
    EXPECT_TRUE(available);
    EXPECT_FALSE(module_->SpeakerIsInitialized()) << "the query closes the mixer again";
    EXPECT_EQ(0, module_->SpeakerMuteIsAvailable(&available));
    EXPECT_TRUE(available);
    uint32_t volume = 0;
    EXPECT_EQ(-1, module_->SetSpeakerVolume(100)) << "no mixer open";

    ASSERT_EQ(0, module_->InitSpeaker());
    EXPECT_TRUE(module_->SpeakerIsInitialized());
    EXPECT_EQ(0, module_->MaxSpeakerVolume(&volume));
    EXPECT_EQ(65535u, volume);
    EXPECT_EQ(0, module_->MinSpeakerVolume(&volume));
    EXPECT_EQ(0u, volume);
    EXPECT_EQ(0, module_->SetSpeakerVolume(13107));
    EXPECT_FLOAT_EQ(0.2f, speaker->Volume());
    speaker->SetVolume(0.5f);
    EXPECT_EQ(0, module_->SpeakerVolume(&volume));
    EXPECT_EQ(32768u, volume);
    EXPECT_EQ(-1, module_->SetSpeakerVolume(65536));

    bool muted = false;
    EXPECT_EQ(0, module_->SetSpeakerMute(true));
    EXPECT_TRUE(speaker->Mute());
    speaker->SetMute(false);
    EXPECT_EQ(0, module_->SpeakerMute(&muted));
    EXPECT_FALSE(muted);

    uint16_t left = 0, right = 0;
    EXPECT_EQ(-1, module_->SetWaveOutVolume(0x8000, 0x4000)) << "no output open";
    ASSERT_EQ(0, module_->InitPlayout());
    EXPECT_EQ(0, module_->SetWaveOutVolume(0x4000, 0xFFFF));
    EXPECT_EQ(0, module_->WaveOutVolume(&left, &right));
    EXPECT_EQ(0xFFFF, left) << "one level for the device: the louder channel's";
    EXPECT_EQ(0xFFFF, right);
    RemoveEndpoints();
  }
}

// Where the recording line keeps its controls: on itself, on the microphone source only (USB
// headsets), or behind a source selector.
TEST_F(WaveAudioTest, MicrophoneControlsAreFoundOnEachMixerLayout) {
  struct Case {
    const char *layout;
  } cases[] = {{",mixer=plain"}, {",mixer=source"}, {",mixer=mux"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout);
    AddMicrophone("layout-mic", c.layout);
    AddSpeaker("layout-spk");
    CreateModule();
    auto mic = EndpointRegistry::Instance().Find("layout-mic");
    bool available = false;
    EXPECT_EQ(0, module_->MicrophoneVolumeIsAvailable(&available));
    EXPECT_TRUE(available);
    EXPECT_EQ(0, module_->MicrophoneMuteIsAvailable(&available));
    EXPECT_TRUE(available);
    EXPECT_EQ(0, module_->MicrophoneBoostIsAvailable(&available));
    EXPECT_TRUE(available);
    EXPECT_FALSE(module_->MicrophoneIsInitialized());

    ASSERT_EQ(0, module_->InitRecording());
    uint32_t volume = 0;
    EXPECT_EQ(0, module_->MaxMicrophoneVolume(&volume));
    EXPECT_EQ(65535u, volume) << "the range read at InitRecording";
    EXPECT_EQ(0, module_->SetMicrophoneVolume(6553));
    EXPECT_NEAR(0.1, mic->Volume(), 1e-4);
    EXPECT_EQ(0, module_->MicrophoneVolume(&volume));
    EXPECT_EQ(6553u, volume);
    bool on = false;
    EXPECT_EQ(0, module_->SetMicrophoneMute(true));
    EXPECT_TRUE(mic->Mute());
    EXPECT_EQ(0, module_->SetMicrophoneBoost(true));
    EXPECT_EQ(0, module_->MicrophoneBoost(&on));
    EXPECT_TRUE(on);
    EXPECT_EQ(0, module_->SetMicrophoneBoost(false));
    EXPECT_EQ(0, module_->StopRecording());
    RemoveEndpoints();
  }
}

// The selector's item i points at source items - 1 - i; the controls come from that source.
TEST_F(WaveAudioTest, SelectedSourceOfTheSelectorGivesTheMicrophoneControls) {
  AddMicrophone("mux-mic", ",mixer=mux");
  AddSpeaker("mux-spk");
  const uint32_t mixer = 1; // after the one render endpoint
  MIXERLINEW line{};
  line.cbStruct = sizeof line;
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineInfoW(mixer, &line, MIXER_GETLINEINFOF_DESTINATION));
  ASSERT_EQ(1u, line.cControls);
  MIXERCONTROLW selector{};
  MIXERLINECONTROLSW controls{line.dwLineID, 0, 1, &selector};
  ASSERT_EQ(MMSYSERR_NOERROR, mixerGetLineControlsW(mixer, &controls, MIXER_GETLINECONTROLSF_ALL));
  ASSERT_EQ(MIXERCONTROL_CONTROLTYPE_MUX, selector.dwControlType);

  struct Case {
    std::vector<uint32_t> values;
    uint32_t source;
    bool has_mute;
  } cases[] = {
      {{0, 1, 0}, 1, true},  // the microphone
      {{1, 0, 0}, 2, false}, // a source with a volume control only
      {{0, 0, 0}, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "selected source " << c.source);
    std::vector<uint32_t> values = c.values;
    MIXERCONTROLDETAILS details{selector.dwControlID, 1, 3, sizeof(uint32_t), values.data()};
    ASSERT_EQ(MMSYSERR_NOERROR, mixerSetControlDetails(mixer, &details, 0));
    uint32_t source = 99;
    ASSERT_TRUE(WaveMixerManager::GetSelectedMuxSource(mixer, selector.dwControlID, 3, &source));
    EXPECT_EQ(c.source, source);

    CreateModule();
    bool available = !c.has_mute;
    EXPECT_EQ(0, module_->MicrophoneMuteIsAvailable(&available));
    EXPECT_EQ(c.has_mute, available);
    EXPECT_EQ(0, module_->MicrophoneVolumeIsAvailable(&available));
    EXPECT_TRUE(available);
    module_.reset();
  }
  std::vector<uint32_t> microphone = {0, 1, 0};
  MIXERCONTROLDETAILS details{selector.dwControlID, 1, 3, sizeof(uint32_t), microphone.data()};
  EXPECT_EQ(MMSYSERR_NOERROR, mixerSetControlDetails(mixer, &details, 0));
}

TEST_F(WaveAudioTest, MoreMixersThanTheTablesHoldFailBothEnumerations) {
  for (int i = 0; i < 21; ++i)
    AddSpeaker("many-spk-" + std::to_string(i));
  for (int i = 0; i < 20; ++i)
    AddMicrophone("many-mic-" + std::to_string(i));
  ASSERT_EQ(41u, mixerGetNumDevs());
  WaveMixerManager mixers(0);
  EXPECT_EQ(-1, mixers.EnumerateSpeakers());
  EXPECT_EQ(-1, mixers.EnumerateMicrophones());
  EndpointRegistry::Instance().Remove(ids_.back());
  EXPECT_EQ(0, mixers.EnumerateSpeakers());
  EXPECT_EQ(0, mixers.EnumerateMicrophones());
}

TEST_F(WaveAudioTest, BufferTypeAndThresholdAreReported) {
  AddMicrophone("buffer-mic");
  AddSpeaker("buffer-spk");
  CreateModule();
  int type = -1;
  uint16_t ms = 0;
  EXPECT_EQ(0, module_->PlayoutBuffer(&type, &ms));
  EXPECT_EQ(AudioDeviceModule::kAdaptiveBufferSize, type);
  EXPECT_EQ(80, ms) << "the adaptive threshold's start";
  EXPECT_EQ(0, module_->SetPlayoutBuffer(AudioDeviceModule::kFixedBufferSize, 120));
  EXPECT_EQ(0, module_->PlayoutBuffer(&type, &ms));
  EXPECT_EQ(AudioDeviceModule::kFixedBufferSize, type);
  EXPECT_EQ(120, ms);
}

// A voice engine that now and then is late with a callback: every `play_every`-th playout
// request takes `play_stall_ms`, and the `record_at`-th recorded block takes `record_stall_ms`.
class LateTransport : public test::LoopbackTransport {
public:
  LateTransport(int play_every, int play_stall_ms, int record_at, int record_stall_ms)
      : LoopbackTransport(440), play_every_(play_every), play_stall_ms_(play_stall_ms),
        record_at_(record_at), record_stall_ms_(record_stall_ms) {}

  int32_t NeedMorePlayData(uint32_t samples_per_channel, uint8_t bytes_per_sample, uint8_t channels,
                           uint32_t samples_per_sec, void *samples,
                           uint32_t &samples_out) override {
    if (play_every_ > 0 && ++play_calls_ % play_every_ == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(play_stall_ms_));
    return LoopbackTransport::NeedMorePlayData(samples_per_channel, bytes_per_sample, channels,
                                               samples_per_sec, samples, samples_out);
  }
  int32_t RecordedDataIsAvailable(const void *samples, uint32_t samples_per_channel,
                                  uint8_t bytes_per_sample, uint8_t channels,
                                  uint32_t samples_per_sec, uint32_t total_delay_ms,
                                  int32_t clock_drift, uint32_t current_mic_level,
                                  uint32_t &new_mic_level) override {
    if (++record_calls_ == record_at_)
      std::this_thread::sleep_for(std::chrono::milliseconds(record_stall_ms_));
    return LoopbackTransport::RecordedDataIsAvailable(
        samples, samples_per_channel, bytes_per_sample, channels, samples_per_sec, total_delay_ms,
        clock_drift, current_mic_level, new_mic_level);
  }

private:
  const int play_every_, play_stall_ms_, record_at_, record_stall_ms_;
  int play_calls_ = 0, record_calls_ = 0; // on "a.playrec" only
};

// Each time a late callback lets the device run dry, the playout threshold grows, up to 150 ms.
TEST_F(WaveAudioTest, PlayoutThatRunsDryRaisesTheThresholdUpToItsCap) {
  AddMicrophone("dry-mic");
  AddSpeaker("dry-spk");
  // Early enough that the threshold's slow way down (after 300 quiet steps) has not begun.
  LateTransport late(30, 150, 0, 0);
  CreateModule();
  ASSERT_EQ(0, module_->RegisterAudioCallback(&late));
  ASSERT_EQ(0, module_->InitPlayout());
  ASSERT_EQ(0, module_->StartPlayout());
  int type = -1;
  uint16_t threshold = 0;
  std::vector<uint16_t> thresholds;
  for (size_t requests = 30; requests <= 300; requests += 30) {
    ASSERT_TRUE(late.WaitForBlocks(0, requests + 5));
    ASSERT_EQ(0, module_->PlayoutBuffer(&type, &threshold));
    thresholds.push_back(threshold);
  }
  EXPECT_EQ(0, module_->StopPlayout());
  RemoveEndpoints(); // the module goes before its transport
  EXPECT_EQ(AudioDeviceModule::kAdaptiveBufferSize, type);
  EXPECT_GT(thresholds.front(), 80) << "the first dry run raised it";
  EXPECT_TRUE(std::is_sorted(thresholds.begin(), thresholds.end())) << "it only grows here";
  EXPECT_EQ(150, thresholds.back()) << "the cap";
}

// A recording callback 2.5 s late leaves the device more than 2 s ahead: the recording delay
// estimate starts over from the device's position instead of reporting the backlog.
TEST_F(WaveAudioTest, RecordingFarBehindTheDeviceStartsTheDelayCountOver) {
  AddMicrophone("behind-mic");
  AddSpeaker("behind-spk");
  LateTransport late(0, 0, 20, 2500);
  CreateModule();
  ASSERT_EQ(0, module_->RegisterAudioCallback(&late));
  ASSERT_EQ(0, module_->InitRecording());
  ASSERT_EQ(0, module_->StartRecording());
  ASSERT_TRUE(late.WaitForBlocks(22, 0, 20000));
  uint16_t delay = 0;
  EXPECT_EQ(0, module_->RecordingDelay(&delay));
  EXPECT_LE(delay, 20) << "not the backlog";
  EXPECT_EQ(0, module_->StopRecording());
  RemoveEndpoints(); // the module goes before its transport
}

// The devices fill and play headers that live inside the back-end: a module deleted while both
// directions run closes them before the back-end goes.
TEST_F(WaveAudioTest, ModuleDeletedWhileStreamingClosesTheDevicesFirst) {
  AddMicrophone("deleted-mic");
  AddSpeaker("deleted-spk");
  CreateModule();
  StartBoth();
  ASSERT_TRUE(transport_.WaitForBlocks(10, 10));
  auto mic = EndpointRegistry::Instance().Find("deleted-mic");
  auto speaker = EndpointRegistry::Instance().Find("deleted-spk");
  module_.reset();
  EXPECT_FALSE(mic->Running());
  EXPECT_FALSE(speaker->Running());
}

// A device opened again counts its position from zero; the drift of the new run's blocks must
// not take that for a wrap of the old count.
TEST_F(WaveAudioTest, RecordingStartedAgainReportsSmallDrift) {
  AddMicrophone("again-mic");
  AddSpeaker("again-spk");
  CreateModule();
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(0, module_->InitRecording());
    ASSERT_EQ(0, module_->StartRecording());
    ASSERT_TRUE(transport_.WaitForBlocks(size_t(100 * (run + 1)), 0));
    EXPECT_EQ(0, module_->StopRecording());
  }
  for (const auto &block : transport_.blocks())
    ASSERT_LT(std::abs(block.drift), 4800) << "drift of a 10 ms block";
}

TEST_F(WaveAudioTest, GainControlSetsAndReadsTheMicrophoneLevel) {
  ExpectGainControlSetsAndReadsTheMicrophoneLevel(AudioDeviceModule::kWindowsWaveAudio, 13107,
                                                  0.2f);
}

} // namespace
} // namespace webrtc
