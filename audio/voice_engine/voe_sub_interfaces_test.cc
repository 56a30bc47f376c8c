/*
 * Tests the voice engine's sub-interfaces through their public calls, with test doubles standing
 * in for the media modules and the sound device. The fixture creates an engine and takes its
 * interfaces without initialising it, so a test can look at the state before Init and then call
 * the helper that brings up devices and one channel. Most tests walk a table of cases and compare
 * the result, the last recorded error and what the doubles received. Output variables are often
 * preset to marker values, so that a missing or unwanted write shows.
 */
#include <gtest/gtest.h>

#include <functional>

#include "audio/device/audio_device_module_impl.h"
#include "audio/voice_engine/voe_audio_processing.h"
#include "audio/voice_engine/voe_base.h"
#include "audio/voice_engine/voe_call_report.h"
#include "audio/voice_engine/voe_codec.h"
#include "audio/voice_engine/voe_dtmf.h"
#include "audio/voice_engine/voe_errors.h"
#include "audio/voice_engine/voe_external_media.h"
#include "audio/voice_engine/voe_hardware.h"
#include "audio/voice_engine/voe_rtp_rtcp.h"
#include "audio/voice_engine/voe_video_sync.h"
#include "audio/voice_engine/voe_volume_control.h"
#include "audio/voice_engine/voice_engine_impl.h"
#include "testing/fake_audio_back_end.h"
#include "testing/fake_media_modules.h"
#include "testing/temp_folder.h"

namespace webrtc {
namespace {

// Leaves the samples alone. It serves where a registration needs some processor but the test does
// not look at the calls.
class NullProcess : public VoEMediaProcess {
public:
  void Process(int, int, int16_t *, int, int, bool) override {}
};

// An engine on the test doubles whose device module runs a back-end with volumes.
class SubInterfacesTest : public testing::Test {
protected:
  // Stops short of Init on purpose: several tests check the errors of an uninitialised engine
  // first and call InitWithChannel afterwards.
  void SetUp() override {
    engine_ = VoiceEngine::Create(nullptr, nullptr);
    base_ = VoEBase::GetInterface(engine_);
    volume_ = VoEVolumeControl::GetInterface(engine_);
    dtmf_ = VoEDtmf::GetInterface(engine_);
    media_ = VoEExternalMedia::GetInterface(engine_);
    rtp_ = VoERTP_RTCP::GetInterface(engine_);
    sync_ = VoEVideoSync::GetInterface(engine_);
    processing_ = VoEAudioProcessing::GetInterface(engine_);
    hardware_ = VoEHardware::GetInterface(engine_);
  }
  void TearDown() override {
    // Negative when InitWithChannel was not run, or when the test has already deleted the channel
    // itself.
    if (channel_ >= 0)
      base_->DeleteChannel(channel_);
    // Gives back the eight references taken in SetUp before the engine is deleted. The unary plus
    // turns each lambda into a plain function pointer; without it the lambdas would have different
    // types and could not share one list.
    for (int (*release)(SubInterfacesTest &) :
         {+[](SubInterfacesTest &t) { return t.base_->Release(); },
          +[](SubInterfacesTest &t) { return t.volume_->Release(); },
          +[](SubInterfacesTest &t) { return t.dtmf_->Release(); },
          +[](SubInterfacesTest &t) { return t.media_->Release(); },
          +[](SubInterfacesTest &t) { return t.rtp_->Release(); },
          +[](SubInterfacesTest &t) { return t.sync_->Release(); },
          +[](SubInterfacesTest &t) { return t.hardware_->Release(); },
          +[](SubInterfacesTest &t) { return t.processing_->Release(); }})
      EXPECT_EQ(0, release(*this));
    // Succeeds only once the references are gone; the call report test shows Delete refusing while
    // one is still held.
    EXPECT_TRUE(VoiceEngine::Delete(engine_, false));
  }
  // Init with devices, the module's back-end replaced by one with volumes, and one channel.
  void InitWithChannel() {
    // Has to come before Init, which closes the layer setting. Layer 6 takes the sound from files,
    // so no real device is needed.
    ASSERT_EQ(0, hardware_->SetAudioDeviceLayer(6));
    ASSERT_EQ(0, base_->Init(false));
    auto back_end = std::make_unique<test::VolumeBackEnd>();
    // Taken before the move below hands ownership to the device module; afterwards the fixture has
    // only this pointer for setting volumes and reading what was selected.
    back_end_ = back_end.get();
    voe::SharedData &shared = static_cast<VoiceEngineImpl *>(engine_)->shared();
    // The module that Init brought up is shut down before its replacement. The new one was not
    // part of that Init, so it is initialised separately two lines on.
    shared.audio_device->Terminate();
    shared.audio_device.reset(AudioDeviceModuleImpl::Create(-1, nullptr, std::move(back_end)));
    ASSERT_EQ(0, shared.audio_device->Init());
    channel_ = base_->CreateChannel(&observer_);
    // The first channel gets id 0, so ids such as 5, 9 and 17 can serve as unknown ones in the
    // tests.
    ASSERT_EQ(0, channel_);
    // The double behind this channel's RTP, found by channel id; tests read its events and packet
    // counts.
    channel_rtp_ = modules_.rtp->modules.at(channel_).get();
  }

  // As a member it exists before SetUp creates the engine and lasts until after TearDown deletes
  // it, so the doubles outlive their user.
  test::RegisteredMediaModules modules_;
  test::FakeChannelObserver observer_;
  VoiceEngine *engine_ = nullptr;
  VoEBase *base_ = nullptr;
  VoEVolumeControl *volume_ = nullptr;
  VoEDtmf *dtmf_ = nullptr;
  VoEExternalMedia *media_ = nullptr;
  VoERTP_RTCP *rtp_ = nullptr;
  VoEVideoSync *sync_ = nullptr;
  VoEHardware *hardware_ = nullptr;
  VoEAudioProcessing *processing_ = nullptr;
  // Owned by the device module and null until InitWithChannel has run.
  test::VolumeBackEnd *back_end_ = nullptr;
  test::FakeRtpRtcp *channel_rtp_ = nullptr;
  // -1 stands for no channel, which TearDown relies on.
  int channel_ = -1;
};

// Calls a long list of methods on an engine without Init and expects -1 and the not-initialised
// code from each. A method added to an interface with the same rule belongs in this table.
TEST_F(SubInterfacesTest, EverythingNeedsInit) {
  int a = 0, b = 0, c = 0, d = 0;
  unsigned int level = 0;
  bool flag = false;
  float scale = 0;
  char name[VoEHardware::kNameSize], guid[VoEHardware::kNameSize];
  AgcConfig config;
  // Exists only to have an observer to pass; the registration is expected to fail before it could
  // be called.
  struct NullVad : VoERxVadCallback {
    void OnRxVad(int, int) override {}
  } vad;
  NullProcess process;
  const uint8_t packet[4] = {};
  struct Slot {
    const char *name;
    std::function<int()> call;
  };
  // The lambdas capture the locals by reference and run later in the loop. BuiltInAecEnabled
  // answers with a bool, so its false is mapped to -1 to fit the common expectation.
  const Slot slots[] = {
      {"RecordingDeviceCount", [&] { return hardware_->RecordingDeviceCount(a); }},
      {"PlayoutDeviceCount", [&] { return hardware_->PlayoutDeviceCount(a); }},
      {"GetRecordingDeviceName", [&] { return hardware_->GetRecordingDeviceName(0, name, guid); }},
      {"GetPlayoutDeviceName", [&] { return hardware_->GetPlayoutDeviceName(0, name, guid); }},
      {"RecordingIsAvailable", [&] { return hardware_->RecordingIsAvailable(flag); }},
      {"PlayoutIsAvailable", [&] { return hardware_->PlayoutIsAvailable(flag); }},
      {"SetRecordingDevice", [&] { return hardware_->SetRecordingDevice(-1, 2); }},
      {"SetPlayoutDevice", [&] { return hardware_->SetPlayoutDevice(-1); }},
      {"StartPlayout", [&] { return hardware_->StartPlayout(); }},
      {"stopPlayout", [&] { return hardware_->stopPlayout(); }},
      {"StartRecording", [&] { return hardware_->StartRecording(); }},
      {"stopRecording", [&] { return hardware_->stopRecording(); }},
      {"GetCPULoad", [&] { return hardware_->GetCPULoad(a); }},
      {"GetSystemCPULoad", [&] { return hardware_->GetSystemCPULoad(a); }},
      {"ResetAudioDevice", [&] { return hardware_->ResetAudioDevice(); }},
      {"SetLoudspeakerStatus2", [&] { return hardware_->SetLoudspeakerStatus2(true); }},
      {"EnableBuiltInAec", [&] { return hardware_->EnableBuiltInAec(true); }},
      {"BuiltInAecEnabled", [&] { return hardware_->BuiltInAecEnabled() ? 0 : -1; }},
      {"SetSpeakerVolume", [&] { return volume_->SetSpeakerVolume(10); }},
      {"GetSpeakerVolume", [&] { return volume_->GetSpeakerVolume(level); }},
      {"SetSpeakerMute", [&] { return volume_->SetSpeakerMute(true); }},
      {"GetSpeakerMute", [&] { return volume_->GetSpeakerMute(flag); }},
      {"SetMicVolume", [&] { return volume_->SetMicVolume(10); }},
      {"GetMicVolume", [&] { return volume_->GetMicVolume(level); }},
      {"SetInputMute", [&] { return volume_->SetInputMute(true); }},
      {"GetInputMute", [&] { return volume_->GetInputMute(flag); }},
      {"SetMicrophoneMute", [&] { return volume_->SetMicrophoneMute(true); }},
      {"GetMicrophoneMute", [&] { return volume_->GetMicrophoneMute(flag); }},
      {"GetSpeechInputLevel", [&] { return volume_->GetSpeechInputLevel(level); }},
      {"GetSpeechOutputLevel", [&] { return volume_->GetSpeechOutputLevel(-1, level); }},
      {"GetSpeechInputLevelFullRange",
       [&] { return volume_->GetSpeechInputLevelFullRange(level); }},
      {"GetSpeechOutputLevelFullRange",
       [&] { return volume_->GetSpeechOutputLevelFullRange(-1, level); }},
      {"SetChannelOutputVolumeScaling",
       [&] { return volume_->SetChannelOutputVolumeScaling(0, 1.0f); }},
      {"GetChannelOutputVolumeScaling",
       [&] { return volume_->GetChannelOutputVolumeScaling(0, scale); }},
      {"SetNsStatus", [&] { return processing_->SetNsStatus(true, 1); }},
      {"GetNsStatus", [&] { return processing_->GetNsStatus(flag, a); }},
      {"_SetAgcStatus", [&] { return processing_->_SetAgcStatus(true, 1); }},
      {"GetAgcStatus", [&] { return processing_->GetAgcStatus(flag, a); }},
      {"_SetAgcConfig", [&] { return processing_->_SetAgcConfig(config); }},
      {"GetAgcConfig", [&] { return processing_->GetAgcConfig(config); }},
      {"SetEcStatus", [&] { return processing_->SetEcStatus(true, 1); }},
      {"GetEcStatus", [&] { return processing_->GetEcStatus(flag, a); }},
      {"SetAECMMode", [&] { return processing_->SetAECMMode(1, true); }},
      {"GetAECMMode", [&] { return processing_->GetAECMMode(a, flag); }},
      {"SetRxNsStatus", [&] { return processing_->SetRxNsStatus(0, true, 1); }},
      {"GetRxNsStatus", [&] { return processing_->GetRxNsStatus(0, flag, a); }},
      {"SetRxAgcStatus", [&] { return processing_->SetRxAgcStatus(0, true, 3); }},
      {"GetRxAgcStatus", [&] { return processing_->GetRxAgcStatus(0, flag, a); }},
      {"SetRxAgcConfig", [&] { return processing_->SetRxAgcConfig(0, config); }},
      {"GetRxAgcConfig", [&] { return processing_->GetRxAgcConfig(0, config); }},
      {"RegisterRxVadObserver", [&] { return processing_->RegisterRxVadObserver(0, vad); }},
      {"DeRegisterRxVadObserver", [&] { return processing_->DeRegisterRxVadObserver(0); }},
      {"SetEcMetricsStatus", [&] { return processing_->SetEcMetricsStatus(true); }},
      {"GetEcMetricsStatus", [&] { return processing_->GetEcMetricsStatus(flag); }},
      {"GetEchoMetrics", [&] { return processing_->GetEchoMetrics(a, b, c, d); }},
      {"GetEcDelayMetrics", [&] { return processing_->GetEcDelayMetrics(a, b); }},
      {"SetTypingDetectionStatus", [&] { return processing_->SetTypingDetectionStatus(true); }},
      {"GetTypingDetectionStatus", [&] { return processing_->GetTypingDetectionStatus(flag); }},
      {"SendTelephoneEvent", [&] { return dtmf_->SendTelephoneEvent(0, 1, 160, 10); }},
      {"PlayDtmfTone", [&] { return dtmf_->PlayDtmfTone(1, 160, 10); }},
      {"ReceivedRTCPPacket", [&] { return rtp_->ReceivedRTCPPacket(0, packet, 4); }},
      {"ReceivedRTPPacket", [&] { return rtp_->ReceivedRTPPacket(0, packet, 12); }},
      {"RegisterExternalMediaProcessing",
       [&] { return media_->RegisterExternalMediaProcessing(-1, 1, process); }},
  };
  for (const Slot &slot : slots) {
    // Another code first, so that each slot is seen recording its own.
    ASSERT_EQ(-1, hardware_->SetAudioDeviceLayer(99));
    // Layer 99 lies above the limit of 7 and is refused even before Init, which makes it a handy
    // way to plant a different code.
    ASSERT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
    EXPECT_EQ(-1, slot.call()) << slot.name;
    EXPECT_EQ(VE_NOT_INITED, base_->LastError()) << slot.name;
  }
}

// Checks the conversion between the engine's volume scale of 0 to 255 and the device's own range
// in both directions, then the difference between the input mute and the device's mute.
TEST_F(SubInterfacesTest, VolumeScaleConversions) {
  InitWithChannel();
  struct SetCase {
    unsigned int volume;
    int64_t device_max;
    int result;
    int64_t device_value;
  };
  // With a device maximum of 65535 one engine step is 65535 / 255 = 257, so 128 becomes 128 * 257
  // = 32896. A volume of 256 is outside the scale and must leave the device at the preset 7.
  const SetCase set_cases[] = {{255, 65535, 0, 65535},
                               {128, 65535, 0, 32896},
                               {0, 65535, 0, 0},
                               {255, 255, 0, 255},
                               {256, 65535, -1, 7}};
  for (const SetCase &c : set_cases) {
    back_end_->max_volume = c.device_max;
    // Reset for each row, so the refused volume can be seen not to have reached the device.
    back_end_->mic_volume = 7;
    EXPECT_EQ(c.result, volume_->SetMicVolume(c.volume)) << c.volume;
    EXPECT_EQ(c.device_value, back_end_->mic_volume) << c.volume << " of " << c.device_max;
  }
  // Reads the code left by the last row, so the refused volume has to stay at the end of the
  // table.
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());

  struct GetCase {
    int64_t device_value, device_max;
    int result;
    unsigned int volume;
  };
  // The way back: 32896 / 257 = 128. The last two rows have a maximum of 0 and a device volume of
  // -1; both must fail and leave the caller's 99 in place.
  const GetCase get_cases[] = {{32896, 65535, 0, 128},
                               {0, 65535, 0, 0},
                               {65535, 65535, 0, 255},
                               {10, 0, -1, 99},
                               {-1, 255, -1, 99}};
  for (const GetCase &c : get_cases) {
    back_end_->max_volume = c.device_max;
    back_end_->speaker_volume = c.device_value;
    unsigned int volume = 99;
    EXPECT_EQ(c.result, volume_->GetSpeakerVolume(volume)) << c.device_value;
    EXPECT_EQ(c.volume, volume) << c.device_value << " of " << c.device_max;
  }
  // Checks the code after both failing rows; it is the same code that the speaker mute calls leave
  // in the device query test.
  EXPECT_EQ(VE_GET_MIC_VOL_ERROR, base_->LastError()) << "a maximum of 0 fails, never divides";

  back_end_->max_volume = 255;
  back_end_->mic_mute = 0;
  EXPECT_EQ(0, volume_->SetInputMute(true));
  // Starts as true, so the false expected from the device has to be written by the call.
  bool muted = true;
  EXPECT_EQ(0, volume_->GetMicrophoneMute(muted));
  EXPECT_FALSE(muted) << "the input mute leaves the device alone";
  // The same variable now reads true, which shows that the input mute is kept apart from the
  // device's mute.
  EXPECT_EQ(0, volume_->GetInputMute(muted));
  EXPECT_TRUE(muted);
}

// Checks that speech levels are readable with nothing playing, that an unknown channel is
// reported, and that the output scaling keeps to its range.
TEST_F(SubInterfacesTest, LevelsAndScaling) {
  InitWithChannel();
  // Preset to 9, so the 0 expected below must come from the call. Channel -1 is accepted by this
  // getter, while channel 9 is not.
  unsigned int level = 9;
  EXPECT_EQ(0, volume_->GetSpeechOutputLevel(-1, level));
  EXPECT_EQ(0u, level);
  EXPECT_EQ(0, volume_->GetSpeechOutputLevelFullRange(channel_, level));
  EXPECT_EQ(-1, volume_->GetSpeechOutputLevel(9, level));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  EXPECT_EQ(0, volume_->GetSpeechInputLevel(level));

  struct Case {
    float scaling;
    int result;
  };
  // The range is 0 to 10 with both ends allowed; 10.5 and -0.1 fall just outside. The row with 2.5
  // comes last because the read after the loop expects that value.
  const Case cases[] = {{10.0f, 0}, {0.0f, 0}, {10.5f, -1}, {-0.1f, -1}, {2.5f, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(c.result, volume_->SetChannelOutputVolumeScaling(channel_, c.scaling)) << c.scaling;
  float scaling = 0;
  EXPECT_EQ(0, volume_->GetChannelOutputVolumeScaling(channel_, scaling));
  EXPECT_FLOAT_EQ(2.5f, scaling);
  EXPECT_EQ(-1, volume_->SetChannelOutputVolumeScaling(9, 1.0f));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
}

// Checks the order of the tests as well as the limits: being in the sending or playing state is
// asked for before the arguments are looked at.
TEST_F(SubInterfacesTest, TelephoneEventsAndLocalTones) {
  InitWithChannel();
  // Event 300, length 99 and attenuation 40 are all out of range, yet the code must be the one for
  // not sending.
  EXPECT_EQ(-1, dtmf_->SendTelephoneEvent(channel_, 300, 99, 40));
  EXPECT_EQ(VE_NOT_SENDING, base_->LastError()) << "sending is checked before the arguments";
  ASSERT_EQ(0, base_->StartSend(channel_));
  struct Case {
    int event, length, attenuation, result;
  };
  // The first five rows step just over a limit: length 99 and 60001, attenuation 37, event 256 and
  // -1. The last two sit on the limits and pass: length 100 with attenuation 0, then event 255
  // with length 60000 and attenuation 36.
  const Case cases[] = {{1, 99, 10, -1},    {1, 60001, 10, -1}, {1, 160, 37, -1},
                        {256, 160, 10, -1}, {-1, 160, 10, -1},  {1, 100, 0, 0},
                        {255, 60000, 36, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(c.result, dtmf_->SendTelephoneEvent(channel_, c.event, c.length, c.attenuation))
        << c.event << "/" << c.length << "/" << c.attenuation;
  // Only the two accepted rows reached the RTP module, in table order; a refused event must not be
  // sent.
  EXPECT_EQ((std::vector<int>{1, 255}), channel_rtp_->events);
  // Channel 5 does not exist, and the lookup failure has its own code, distinct from an argument
  // failure.
  EXPECT_EQ(-1, dtmf_->SendTelephoneEvent(5, 1, 160, 10));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  base_->StopSend(channel_);

  // Event 16 is out of range for a local tone, but with playout stopped the playing state is
  // reported first.
  EXPECT_EQ(-1, dtmf_->PlayDtmfTone(16, 160, 10));
  EXPECT_EQ(VE_NOT_PLAYING, base_->LastError()) << "playout is checked first";
  ASSERT_EQ(0, hardware_->StartPlayout());
  // The same call again with playout running now fails on the argument; 15 is the highest event
  // that is accepted.
  EXPECT_EQ(-1, dtmf_->PlayDtmfTone(16, 160, 10));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
  EXPECT_EQ(0, dtmf_->PlayDtmfTone(15, 160, 10));
  hardware_->stopPlayout();
}

// Covers three small interfaces on one channel: hooks for outside processing, received RTCP and
// RTP packets, and the audio side of video synchronisation.
TEST_F(SubInterfacesTest, ExternalMediaRtcpAndSync) {
  InitWithChannel();
  NullProcess process;
  // The types run from 0 to 3, so 4 is the first one refused.
  EXPECT_EQ(-1, media_->RegisterExternalMediaProcessing(channel_, 4, process));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
  // Channel 17 does not exist, but type 1 hooks the mixed playback and does not look at the id.
  // Type 0 with channel 9, further down, does look and fails.
  EXPECT_EQ(0, media_->RegisterExternalMediaProcessing(17, 1, process)) << "any channel";
  EXPECT_EQ(0, media_->RegisterExternalMediaProcessing(-1, 2, process));
  EXPECT_EQ(0, media_->RegisterExternalMediaProcessing(channel_, 0, process));
  EXPECT_EQ(-1, media_->RegisterExternalMediaProcessing(9, 0, process));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  // Type 3 was not registered above; removing it still answers 0.
  for (int type : {0, 1, 2, 3})
    EXPECT_EQ(0, media_->DeRegisterExternalMediaProcessing(channel_, type)) << type;
  EXPECT_EQ(-1, media_->DeRegisterExternalMediaProcessing(channel_, 5));

  const uint8_t packet[8] = {0x80, 200};
  // One byte short of the 4-byte RTCP header. The counter check that follows shows that the
  // channel did not see the packet.
  EXPECT_EQ(-1, rtp_->ReceivedRTCPPacket(channel_, packet, 3));
  EXPECT_EQ(VE_INVALID_PACKET, base_->LastError());
  EXPECT_EQ(0, channel_rtp_->rtcp_packets);
  EXPECT_EQ(0, rtp_->ReceivedRTCPPacket(channel_, packet, 4));
  EXPECT_EQ(1, channel_rtp_->rtcp_packets);
  EXPECT_EQ(-1, rtp_->ReceivedRTCPPacket(9, packet, 8));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  BwEstimatorStatisticReport statistics;
  rtp_->GetRtpStatistics(9, statistics);
  // The report still holds its initial 0 because an unknown channel leaves it untouched. The next
  // call returns the 7 supplied by the double, so the 0 is not merely what the double reports.
  EXPECT_EQ(0, statistics.average_rtt_ms) << "unknown channel: untouched";
  rtp_->GetRtpStatistics(channel_, statistics);
  EXPECT_EQ(7, statistics.average_rtt_ms);

  // An error of 0 means that the row must record nothing. The id -1 is replaced by the real
  // channel in the loop, because the table is written without knowing it.
  struct RtpCase {
    const char *name;
    int channel; // -1: the test's channel
    const uint8_t *data;
    unsigned length;
    int result;
    int error;
  };
  // Twelve bytes of fixed header and four of payload. The checks after the loop find payload type
  // 97, source 0x5eed and the bytes 9, 8, 7, 6 again in the decoder.
  const uint8_t rtp[16] = {0x80, 97, 0, 1, 0, 0, 0, 160, 0, 0, 0x5e, 0xed, 9, 8, 7, 6};
  // Length 65536 is one above the limit and far longer than the array; it is refused on the number
  // alone, before the data would be read. Length 11 misses the fixed header by one byte and 12
  // just meets it.
  const RtpCase rtp_cases[] = {
      {"no data", -1, nullptr, 16, -1, VE_INVALID_PACKET},
      {"shorter than the fixed header", -1, rtp, 11, -1, VE_INVALID_PACKET},
      {"longer than a packet can be", -1, rtp, 65536, -1, VE_INVALID_PACKET},
      {"unknown channel", 9, rtp, 16, -1, VE_CHANNEL_NOT_VALID},
      {"header only", -1, rtp, 12, 0, 0},
      {"header and payload", -1, rtp, 16, 0, 0},
  };
  // The most recently created decoder, which belongs to the channel made by InitWithChannel.
  test::FakeDecodingModule *decoder = modules_.decoding.back();
  int delivered = 0;
  for (const RtpCase &c : rtp_cases) {
    // Another code first, so that a success is seen recording nothing.
    ASSERT_EQ(-1, hardware_->SetAudioDeviceLayer(99));
    // Saved after planting a known code, so a successful row can be checked for leaving it
    // unchanged.
    const int before = base_->LastError();
    ASSERT_EQ(-1, hardware_->SetAudioDeviceLayer(99));
    EXPECT_EQ(c.result,
              rtp_->ReceivedRTPPacket(c.channel < 0 ? channel_ : c.channel, c.data, c.length))
        << c.name;
    EXPECT_EQ(c.error == 0 ? before : c.error, base_->LastError()) << c.name;
    if (c.result == 0)
      ++delivered;
    // The running count proves two things per row: accepted packets arrive once, and refused ones
    // do not arrive.
    EXPECT_EQ(delivered, channel_rtp_->rtp_packets) << c.name;
  }
  // Two packets were delivered to the channel, but the 12-byte one has no payload, so the decoder
  // holds just one.
  ASSERT_EQ(1u, decoder->packets.size()) << "a header without payload decodes nothing";
  EXPECT_EQ((std::vector<uint8_t>{9, 8, 7, 6}), decoder->packets[0].payload);
  EXPECT_EQ(97, decoder->packets[0].header.payload_type);
  EXPECT_EQ(0x5eedu, decoder->packets[0].header.ssrc);

  sync_->SetChannelSyncValue(channel_, 12);
  sync_->SetChannelSyncValue(9, 12);
  RtcpTimingBlock timing;
  // A marker: the unknown channel 9 must leave -5 in place, while the real channel overwrites it
  // with 0.
  int value = -5;
  sync_->GetChannelSyncInfo(9, timing, value);
  EXPECT_EQ(-5, value);
  sync_->GetChannelSyncInfo(channel_, timing, value);
  EXPECT_EQ(0, value);
  EXPECT_EQ(0, sync_->SetCodingModuleSwitch(true));
  EXPECT_TRUE(modules_.coding->loss_driven_mode);
}

} // namespace
} // namespace webrtc

namespace webrtc {
namespace {

// Finds the processing double by creation order, so it can be used only after InitWithChannel has
// created the modules. A change in that order inside the engine would make these tests look at the
// wrong double.
test::FakeAudioProcessing &NearEnd(test::RegisteredMediaModules &modules) {
  // The limiter first, the engine's near-end module second.
  return *modules.processing.at(1);
}

// Shows that the mode numbers read back are not always those that were set, for noise suppression
// and for gain control, and that a refused gain configuration is reported.
TEST_F(SubInterfacesTest, NoiseSuppressionAndGainControlModes) {
  bool enabled = false;
  int mode = 0;
  EXPECT_EQ(-1, processing_->GetNsStatus(enabled, mode));
  EXPECT_EQ(VE_NOT_INITED, base_->LastError());
  InitWithChannel();
  struct NsCase {
    int mode, result, reported;
  };
  // Pairs of mode set and mode read back: 3 and 6 come back as they are, 1 as 4 and 2 as 5. Mode 0
  // reads as 4, as the row before it does, so the rows depend on their order. Mode 7 is refused.
  const NsCase ns_cases[] = {{7, -1, 0}, {3, 0, 3}, {1, 0, 4}, {0, 0, 4}, {2, 0, 5}, {6, 0, 6}};
  for (const NsCase &c : ns_cases) {
    EXPECT_EQ(c.result, processing_->SetNsStatus(true, c.mode)) << "ns " << c.mode;
    if (c.result != 0) {
      EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
      // A refused mode has nothing to read back, so the row ends here.
      continue;
    }
    ASSERT_EQ(0, processing_->GetNsStatus(enabled, mode));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(c.reported, mode) << "ns " << c.mode;
  }

  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  struct AgcCase {
    int mode, result, reported;
    bool module_on;
  };
  // Mode 1 reads back as 2, and 0 reads as 4 after the row that set 4. Mode 5 differs from the
  // rest: the call succeeds and reads as 2, but the processing module's gain control is left off.
  const AgcCase agc_cases[] = {{6, -1, 0, false}, {1, 0, 2, true}, {3, 0, 3, true},
                               {4, 0, 4, true},   {0, 0, 4, true}, {5, 0, 2, false}};
  for (const AgcCase &c : agc_cases) {
    EXPECT_EQ(c.result, processing_->_SetAgcStatus(true, c.mode)) << "agc " << c.mode;
    if (c.result != 0)
      continue;
    EXPECT_EQ(c.module_on, near_end.gain.enabled) << "agc " << c.mode;
    ASSERT_EQ(0, processing_->GetAgcStatus(enabled, mode));
    EXPECT_EQ(c.reported, mode) << "agc " << c.mode;
  }
  // The same values must come back from the getter: target level 5 and compression gain 12.
  EXPECT_EQ(0, processing_->_SetAgcConfig({5, 12, true}));
  AgcConfig config;
  processing_->GetAgcConfig(config);
  EXPECT_EQ(5, config.target_level_dbov);
  EXPECT_EQ(12, config.digital_compression_gain_db);
  // A target level of 40 is turned down, and the code names the processing module and not a bad
  // argument.
  EXPECT_EQ(-1, processing_->_SetAgcConfig({40, 12, true}));
  EXPECT_EQ(VE_APM_ERROR, base_->LastError());
}

// Switches among echo canceller modes on one engine and checks that the full and the mobile
// canceller replace each other. The steps build on one another, so their order matters.
TEST_F(SubInterfacesTest, EchoCancellerModes) {
  InitWithChannel();
  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  bool enabled = false;
  int mode = 0;
  // Mode 5 turns on the full canceller with delay adaptation and suppression level 1. The number
  // itself is lost: the getter answers 3.
  ASSERT_EQ(0, processing_->SetEcStatus(true, 5));
  EXPECT_TRUE(near_end.echo.enabled);
  EXPECT_TRUE(near_end.echo.delay_adaptation);
  EXPECT_EQ(1, near_end.echo.suppression_level);
  processing_->GetEcStatus(enabled, mode);
  EXPECT_EQ(3, mode) << "modes 1, 2 and 5 read back as 3";

  // Mode 4 selects the mobile canceller while the full one is running. The call still returns 0,
  // switches the full one off and leaves a code behind as a warning, so a recorded code does not
  // always mean failure.
  ASSERT_EQ(0, processing_->SetEcStatus(true, 4));
  EXPECT_EQ(VE_APM_ERROR, base_->LastError()) << "the AEC-before-AECM warning";
  EXPECT_FALSE(near_end.echo.enabled);
  EXPECT_TRUE(near_end.mobile.enabled);
  processing_->GetEcStatus(enabled, mode);
  EXPECT_EQ(4, mode);
  EXPECT_TRUE(enabled);

  // Going back to the full canceller must undo both earlier choices: the mobile one goes off, and
  // the delay adaptation set by mode 5 is cleared. The suppression level becomes 2.
  ASSERT_EQ(0, processing_->SetEcStatus(true, 2));
  EXPECT_FALSE(near_end.mobile.enabled);
  EXPECT_EQ(2, near_end.echo.suppression_level);
  EXPECT_FALSE(near_end.echo.delay_adaptation);

  // The dummy device has no canceller of its own.
  EXPECT_EQ(-1, processing_->SetEcStatus(false, 6));
  // Mode 7 lies beyond the known modes and is refused as an argument.
  EXPECT_EQ(-1, processing_->SetEcStatus(true, 7));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
}

// Follows the echo metrics from an uninitialised engine through a disabled canceller to good and
// failing reads, checking what happens to the outputs at each stage.
TEST_F(SubInterfacesTest, EchoMetricsNeedInitAndARunningCanceller) {
  int erl = 0, erle = 0, rerl = 0, a_nlp = 0, median = 0, deviation = 0;
  bool enabled = false;
  // The seven calls run while the list is being built, before the first pass of the loop; the body
  // then checks their results and the code left behind.
  for (int result :
       {processing_->SetEcMetricsStatus(true), processing_->GetEcMetricsStatus(enabled),
        processing_->GetEchoMetrics(erl, erle, rerl, a_nlp),
        processing_->GetEcDelayMetrics(median, deviation),
        processing_->SetTypingDetectionStatus(true), processing_->GetTypingDetectionStatus(enabled),
        processing_->SetAECMMode(0, false)}) {
    EXPECT_EQ(-1, result);
    EXPECT_EQ(VE_NOT_INITED, base_->LastError());
  }
  InitWithChannel();
  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  // With the canceller off there is nothing to measure, so both metric reads fail with the
  // processing module's code.
  ASSERT_EQ(0, processing_->SetEcStatus(false, 3));
  EXPECT_EQ(-1, processing_->GetEchoMetrics(erl, erle, rerl, a_nlp));
  EXPECT_EQ(VE_APM_ERROR, base_->LastError());
  EXPECT_EQ(-1, processing_->GetEcDelayMetrics(median, deviation));

  // One switch turns on two settings of the module, the metrics and the delay log.
  ASSERT_EQ(0, processing_->SetEcMetricsStatus(true));
  EXPECT_TRUE(near_end.echo.metrics_on);
  EXPECT_TRUE(near_end.echo.delay_logging);
  ASSERT_EQ(0, processing_->GetEcMetricsStatus(enabled));
  EXPECT_TRUE(enabled);
  // Only half of the pair is now on. The getter reports a failure for this split state and does
  // not pick one of the two.
  near_end.echo.delay_logging = false;
  EXPECT_EQ(-1, processing_->GetEcMetricsStatus(enabled));
  EXPECT_EQ(VE_APM_ERROR, base_->LastError());
  // Makes the double refuse the change, to show that the refusal reaches the caller as -1; it is
  // taken back at once for the steps below.
  near_end.echo.refuse_metrics = true;
  EXPECT_EQ(-1, processing_->SetEcMetricsStatus(false));
  near_end.echo.refuse_metrics = false;

  // Distinct values in every field, so a mixed-up measure or statistic shows.
  near_end.echo.metrics.residual_echo_return_loss = {11, 12, 13, 14};
  near_end.echo.metrics.echo_return_loss = {21, 22, 23, 24};
  near_end.echo.metrics.echo_return_loss_enhancement = {31, 32, 33, 34};
  near_end.echo.metrics.a_nlp = {41, 42, 43, 44};
  near_end.echo.delay_median = 48;
  near_end.echo.delay_std = 6;
  // The canceller has been off since the start of this test and must run before the metrics can be
  // read.
  ASSERT_EQ(0, processing_->SetEcStatus(true, 3));
  ASSERT_EQ(0, processing_->GetEchoMetrics(erl, erle, rerl, a_nlp));
  // The first of the four values of each measure is the one reported: 21 for the return loss, 31
  // for its enhancement, 11 for the residual and 41 for the last.
  EXPECT_EQ(21, erl);
  EXPECT_EQ(31, erle);
  EXPECT_EQ(11, rerl);
  EXPECT_EQ(41, a_nlp);
  ASSERT_EQ(0, processing_->GetEcDelayMetrics(median, deviation));
  EXPECT_EQ(48, median);
  EXPECT_EQ(6, deviation);

  // A failed read answers -1 without recording a code or touching the outputs.
  ASSERT_EQ(-1, processing_->SetEcStatus(true, 7));
  // The refused mode above planted an invalid-argument code. It must still be there after the two
  // failing reads, and the outputs must keep 21 and 48 from the good reads.
  near_end.echo.fail_reading = true;
  EXPECT_EQ(-1, processing_->GetEchoMetrics(erl, erle, rerl, a_nlp));
  EXPECT_EQ(-1, processing_->GetEcDelayMetrics(median, deviation));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
  EXPECT_EQ(21, erl);
  EXPECT_EQ(48, median);
}

// Checks the routing and comfort noise settings of the mobile canceller, which can be set here
// without the canceller being switched on.
TEST_F(SubInterfacesTest, MobileCancellerRoutingAndComfortNoise) {
  InitWithChannel();
  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  struct Case {
    int routing;
    bool comfort_noise;
    int result;
    int routing_after;
    bool comfort_noise_after;
  };
  // Routings 0 to 4 are valid. The two refused rows follow one that set 4 with comfort noise and
  // expect exactly that state back, which shows that a refusal changes neither setting; their
  // position after it matters.
  const Case cases[] = {{0, false, 0, 0, false},
                        {4, true, 0, 4, true},
                        {5, false, -1, 4, true},
                        {-1, false, -1, 4, true},
                        {2, false, 0, 2, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, processing_->SetAECMMode(c.routing, c.comfort_noise))
        << "routing " << c.routing;
    if (c.result != 0) {
      EXPECT_EQ(VE_APM_ERROR, base_->LastError()) << "routing " << c.routing;
    }
    int routing = -1;
    // Preset to the opposite of the expected value, so the getter has to write it.
    bool comfort_noise = !c.comfort_noise_after;
    ASSERT_EQ(0, processing_->GetAECMMode(routing, comfort_noise));
    EXPECT_EQ(c.routing_after, routing) << "routing " << c.routing;
    EXPECT_EQ(c.comfort_noise_after, comfort_noise) << "routing " << c.routing;
  }
  // Puts a routing into the double that the engine does not know. The getter then fails with the
  // routing output still at -1.
  near_end.mobile.routing = static_cast<EchoControlMobile::RoutingMode>(7);
  near_end.mobile.comfort_noise = true;
  int routing = -1;
  bool comfort_noise = false;
  EXPECT_EQ(-1, processing_->GetAECMMode(routing, comfort_noise));
  EXPECT_EQ(-1, routing);
  EXPECT_TRUE(comfort_noise) << "comfort noise is written before the mode is checked";
}

// Typing detection depends on voice detection. Asking for it turns voice detection on, but
// switching it off does not turn voice detection off again.
TEST_F(SubInterfacesTest, TypingDetectionKeepsVoiceDetectionOn) {
  InitWithChannel();
  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  struct Case {
    bool detection_on, enable, detection_after;
  };
  // The four combinations of the state before and the request. The third row is the telling one:
  // already on, asked to disable, and still on afterwards.
  const Case cases[] = {
      {false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
  for (const Case &c : cases) {
    near_end.detection.enabled = c.detection_on;
    // Set to the other end of the scale, so the high likelihood expected below must come from the
    // call, even when it is asked to disable.
    near_end.detection.likelihood_value = VoiceDetection::kVeryLowLikelihood;
    EXPECT_EQ(0, processing_->SetTypingDetectionStatus(c.enable));
    EXPECT_EQ(VoiceDetection::kHighLikelihood, near_end.detection.likelihood_value);
    // Starts as the opposite of the expected state, so an unwritten output would fail the check.
    bool enabled = !c.detection_after;
    ASSERT_EQ(0, processing_->GetTypingDetectionStatus(enabled));
    EXPECT_EQ(c.detection_after, enabled)
        << "detection " << c.detection_on << " enable " << c.enable;
  }
}

// Covers the processing of received sound on one channel, the speech observer, the level
// statistics and the voice effect.
TEST_F(SubInterfacesTest, ReceiveSideLevelsAndVoiceEffect) {
  EXPECT_TRUE(processing_->SetVoiceEffectGain(2.0f)) << "before Init: nothing reached";
  InitWithChannel();
  EXPECT_EQ(0, processing_->SetRxNsStatus(channel_, true, 3));
  bool enabled = false;
  int mode = 0;
  EXPECT_EQ(0, processing_->GetRxNsStatus(channel_, enabled, mode));
  EXPECT_EQ(3, mode);
  // Mode 2 is refused on the receive side, while the send side accepts other adaptive modes;
  // channel 9 fails in the lookup.
  EXPECT_EQ(-1, processing_->SetRxAgcStatus(channel_, true, 2));
  EXPECT_EQ(-1, processing_->SetRxAgcStatus(9, true, 3));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  struct Vad : VoERxVadCallback {
    void OnRxVad(int, int) override {}
  } vad;
  EXPECT_EQ(0, processing_->RegisterRxVadObserver(channel_, vad));
  // A channel takes one observer at a time: the second registration fails although it is the same
  // object, until the first is removed.
  EXPECT_EQ(-1, processing_->RegisterRxVadObserver(channel_, vad));
  EXPECT_EQ(0, processing_->DeRegisterRxVadObserver(channel_));

  LevelStatistics statistics;
  // Preset to 5, so the 0 shows that the call clears the statistics and does not leave them alone.
  statistics.capture_peak = 5;
  EXPECT_EQ(0, processing_->GetLevelStatistics(statistics));
  EXPECT_EQ(0, statistics.capture_peak);
  EXPECT_EQ(0, statistics.playout_time_ms);

  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  // Parameter 1 passes its value on as the kind of effect. Parameter 3 also answers true, but
  // leaves the kind at 42.
  EXPECT_TRUE(processing_->SetVoiceEffectParameter(1, 42));
  EXPECT_EQ(42, near_end.effect.last_kind);
  EXPECT_TRUE(processing_->SetVoiceEffectParameter(3, 7));
  EXPECT_EQ(42, near_end.effect.last_kind);
  // After a gain of 0.005 the level is 1.0, while 100.0 arrives unchanged.
  EXPECT_TRUE(processing_->SetVoiceEffectGain(0.005f));
  EXPECT_FLOAT_EQ(1.0f, near_end.effect.level);
  EXPECT_TRUE(processing_->SetVoiceEffectGain(100.0f));
  EXPECT_FLOAT_EQ(100.0f, near_end.effect.level);
}

// The part of the report that is written in any case; a report without channels consists of this
// text alone.
const char kReportHeadings[] = "WebRtc VoiceEngine Call Report\n"
                               "==============================\n"
                               "\nNetwork Packet Round Trip Time (RTT)\n"
                               "------------------------------------\n\n";

// Builds the expected echo section from twelve numbers, three for each measure in the order erl,
// erle, rerl, a_nlp, and within each the minimum, maximum and average. The result must match the
// report byte for byte.
std::string EchoSection(const int (&values)[12]) {
  std::string text = "\nEcho Metrics\n------------\n\n";
  // The blank lines are uneven: erle has one before it, rerl and a_nlp do not. The strings must
  // keep this pattern.
  const char *headings[] = {"erl:\n", "\nerle:\n", "rerl:\n", "a_nlp:\n"};
  char line[32];
  for (int measure = 0; measure < 4; ++measure) {
    text += headings[measure];
    const char *names[] = {"min", "max", "avg"};
    for (int i = 0; i < 3; ++i) {
      // The width of five aligns the numbers: 8 gives "  min:    8 [dB]" and -100 still fits. A
      // line takes 17 characters with its line break, well within the buffer.
      std::snprintf(line, sizeof(line), "  %s:%5d [dB]\n", names[i], values[measure * 3 + i]);
      text += line;
    }
  }
  // The end mark closes the file without a line break after it.
  return text + "\n<END>";
}

// Checks the call report before Init, its echo summary in three metric states, and that a reset
// restarts the metrics without changing whether they are on.
TEST_F(SubInterfacesTest, CallReportSummaryAndReset) {
  VoECallReport *report = static_cast<VoiceEngineImpl *>(engine_)->CallReport();
  EchoStatistics summary;
  EXPECT_EQ(-1, report->GetEchoMetricSummary(summary));
  EXPECT_EQ(VE_NOT_INITED, base_->LastError());
  EXPECT_EQ(-1, report->ResetCallReportStatistics(-1));
  EXPECT_EQ(-1, report->WriteReportToFile("/dev/null"));
  // The report holds a reference of its own on the engine, so it has to be released at the end of
  // the test or the Delete in TearDown would fail as well.
  EXPECT_FALSE(VoiceEngine::Delete(engine_, false)) << "the call report is counted";

  InitWithChannel();
  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  // In these groups of four the summary takes the fourth value as the minimum, the third as the
  // maximum and the second as the average: {5, 6, 7, 8} gives 8, 7 and 6. Distinct numbers make
  // any swap visible.
  near_end.echo.metrics.residual_echo_return_loss = {1, 2, 3, 4};
  near_end.echo.metrics.echo_return_loss = {5, 6, 7, 8};
  near_end.echo.metrics.echo_return_loss_enhancement = {9, 10, 11, 12};
  near_end.echo.metrics.a_nlp = {13, 14, 15, 16};
  struct Case {
    const char *name;
    bool metrics_on, fail_reading;
    StatVal erl, erle, rerl, a_nlp;
  };
  // A value of -100 in all three places stands for no reading, both when the metrics are off and
  // when reading them fails; in both cases the summary call itself still returns 0.
  const StatVal none{-100, -100, -100};
  const Case cases[] = {
      {"metrics off", false, false, none, none, none, none},
      {"reading fails", true, true, none, none, none, none},
      {"metrics on", true, false, {8, 7, 6}, {12, 11, 10}, {4, 3, 2}, {16, 15, 14}},
  };
  for (const Case &c : cases) {
    near_end.echo.metrics_on = c.metrics_on;
    near_end.echo.fail_reading = c.fail_reading;
    ASSERT_EQ(0, report->GetEchoMetricSummary(summary));
    // Parallel arrays of pointers let one loop compare the four measures, so a failure message
    // names the measure by its number.
    const StatVal *expected[] = {&c.erl, &c.erle, &c.rerl, &c.a_nlp};
    const StatVal *actual[] = {&summary.erl, &summary.erle, &summary.rerl, &summary.a_nlp};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(expected[i]->min, actual[i]->min) << c.name << " measure " << i;
      EXPECT_EQ(expected[i]->max, actual[i]->max) << c.name << " measure " << i;
      EXPECT_EQ(expected[i]->average, actual[i]->average) << c.name << " measure " << i;
    }
  }

  // A reset restarts the metrics and leaves them as they were.
  for (bool metrics_on : {false, true}) {
    near_end.echo.metrics_on = metrics_on;
    // The double counts restarts. The check asks for at least one more than before, since the
    // number of restarts per reset is not fixed here.
    const int restarts = near_end.echo.metrics_restarts;
    EXPECT_EQ(0, report->ResetCallReportStatistics(channel_));
    EXPECT_LT(restarts, near_end.echo.metrics_restarts);
    // A reset must not switch the metrics on for a call that ran without them, nor off for one
    // that had them.
    EXPECT_EQ(metrics_on, near_end.echo.metrics_on);
  }
  // When the module refuses, the reset fails and reports the module's code.
  near_end.echo.refuse_metrics = true;
  EXPECT_EQ(-1, report->ResetCallReportStatistics(channel_));
  EXPECT_EQ(VE_APM_ERROR, base_->LastError());
  EXPECT_EQ(0, report->Release());
}

// Writes the report to a temporary folder and compares the whole file, after checking the refusal
// of a null name and of a folder that does not exist.
TEST_F(SubInterfacesTest, CallReportFile) {
  talk_base::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  VoECallReport *report = static_cast<VoiceEngineImpl *>(engine_)->CallReport();
  InitWithChannel();
  EXPECT_EQ(-1, report->WriteReportToFile(nullptr));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
  EXPECT_EQ(-1, report->WriteReportToFile((folder.path() + "missing/report.txt").c_str()));
  EXPECT_EQ(VE_BAD_FILE, base_->LastError());

  test::FakeAudioProcessing &near_end = NearEnd(modules_);
  near_end.echo.metrics.residual_echo_return_loss = {1, 2, 3, 4};
  // The -6 sits in the place that becomes the average, so the file must show a negative number
  // correctly aligned.
  near_end.echo.metrics.echo_return_loss = {5, -6, 7, 8};
  near_end.echo.metrics.echo_return_loss_enhancement = {9, 10, 11, 12};
  near_end.echo.metrics.a_nlp = {13, 14, 15, 16};
  const int no_metrics[12] = {-100, -100, -100, -100, -100, -100,
                              -100, -100, -100, -100, -100, -100};
  // Laid out in the order EchoSection expects. The first three, 8, 7 and -6, come from the return
  // loss set above as {5, -6, 7, 8}.
  const int metrics[12] = {8, 7, -6, 12, 11, 10, 4, 3, 2, 16, 15, 14};
  struct Case {
    const char *name;
    bool channel, metrics_on;
    std::string expected;
  };
  // The row without a channel stands last, because the channel is deleted for it and not created
  // again. Its report is also the shortest, which puts the overwriting of the older file to the
  // test.
  const Case cases[] = {
      {"metrics off", true, false, kReportHeadings + EchoSection(no_metrics)},
      {"metrics on", true, true, kReportHeadings + EchoSection(metrics)},
      {"no channel", false, true, kReportHeadings},
  };
  for (const Case &c : cases) {
    if (!c.channel && channel_ >= 0) {
      ASSERT_EQ(0, base_->DeleteChannel(channel_));
      // Tells TearDown that the channel is already gone.
      channel_ = -1;
    }
    near_end.echo.metrics_on = c.metrics_on;
    // The same name each time: an earlier, longer report must not show through.
    ASSERT_EQ(0, report->WriteReportToFile((folder.path() + "report.txt").c_str())) << c.name;
    EXPECT_EQ(c.expected, folder.ReadFile("report.txt")) << c.name;
  }
  EXPECT_EQ(0, report->Release());
}

} // namespace
} // namespace webrtc

namespace webrtc {
namespace {

// Collects what the engine passes to its observer. The three number callbacks write to one list,
// so a single comparison checks the values and the order in which they came.
class EventRecorder : public VoiceEngineObserver {
public:
  void OnVolumeChanged(int kind, float level) override {
    volume_kinds.push_back(kind);
    last_level = level;
  }
  void OnMuteChanged(int kind, bool) override { mute_kinds.push_back(kind); }
  void OnStatisticsEvent(int value) override { values.push_back(value); }
  void OnDeviceStatus(int code) override { values.push_back(code); }
  void OnDevicePath(int code) override { values.push_back(code); }
  std::vector<int> volume_kinds, mute_kinds, values;
  // A gain below the normal range, so it can be told from a level that was delivered.
  float last_level = -1;
};

// Plays the part of the sound device by calling the engine's device observer directly, and checks
// which kind numbers arrive at the application's observer.
TEST_F(SubInterfacesTest, DeviceEventsReachTheObserverWithTheEngineKinds) {
  InitWithChannel();
  AudioDeviceObserver &events = static_cast<VoiceEngineImpl *>(engine_)->base();
  // No observer is registered yet. The event must be dropped without harm and must not turn up in
  // the lists compared below.
  events.OnVolumeChanged(1, 0.5f);
  EventRecorder observer;
  ASSERT_EQ(0, base_->RegisterVoiceEngineObserver(observer));
  events.OnVolumeChanged(1, 0.25f);
  events.OnVolumeChanged(0, 1.0f);
  events.OnMuteChanged(1, true);
  events.OnMuteChanged(5, false);
  events.OnStatisticsEvent(3);
  events.OnDeviceStatus(-4);
  events.OnDevicePath(7);
  // Device kind 1 becomes engine kind 2 and device kind 0 becomes 1. In the mute list even the
  // unknown kind 5 becomes 1.
  EXPECT_EQ((std::vector<int>{2, 1}), observer.volume_kinds) << "speaker 1 -> 2, others -> 1";
  EXPECT_EQ(1.0f, observer.last_level);
  EXPECT_EQ((std::vector<int>{2, 1}), observer.mute_kinds);
  EXPECT_EQ((std::vector<int>{3, -4, 7}), observer.values) << "passed unchanged";
  // Also needed for the test itself: the observer is a local object and is gone before TearDown
  // deletes the engine.
  ASSERT_EQ(0, base_->DeRegisterVoiceEngineObserver());
  events.OnVolumeChanged(1, 0.5f);
  EXPECT_EQ(2u, observer.volume_kinds.size()) << "nothing after deregistration";
}

// Feeds recorded blocks into the engine as the device would, and follows the microphone level from
// the device's scale to the engine's 0 to 255 and back. The double of the gain control supplies
// the answers.
TEST_F(SubInterfacesTest, CapturedBlocksTradeMicrophoneLevelsWithTheGainControl) {
  InitWithChannel();
  VoECodec *codec = VoECodec::GetInterface(engine_);
  ASSERT_EQ(
      0, codec->SetSendCodec(test::FakeCodingModule::Row(97, "L16", 16000, 160, 1, 256000), false));
  // Released straight away, because this interface is taken here and is not in TearDown's list.
  codec->Release();
  AudioTransport &transport = static_cast<VoiceEngineImpl *>(engine_)->base();
  test::FakeGainControl &gain = NearEnd(modules_).gain;
  ASSERT_EQ(GainControl::kAdaptiveAnalog, gain.mode()) << "Init's default";
  // Ten milliseconds at 16 kHz are 160 samples, the block size passed in the calls below.
  const std::vector<int16_t> block(160, 1000);
  struct Case {
    const char *what;
    int64_t device_max;
    uint32_t device_level;
    int proposed;              // what the gain control answers, -1: the level it was given
    int engine_level;          // the level the gain control is given
    uint32_t new_device_level; // what the device is told, 0: leave it
  };
  // Row two scales 65535 down to 255; the gain control answers 200, and the device is told 200 *
  // 257 = 51400. Row three sends the same device level again and expects 200, not 255, so it
  // depends on the row before it. With a maximum of -1 or 0 the level is 0 and the answer is
  // ignored.
  const Case cases[] = {
      {"half of 255", 255, 128, -1, 128, 0},
      {"full scale of 65535", 65535, 65535, 200, 255, 51400},
      {"unchanged device level repeats the last engine level", 65535, 65535, -1, 200, 0},
      {"no maximum to scale by", -1, 77, 100, 0, 0},
      {"maximum 0 never divides", 0, 10, 50, 0, 0},
  };
  for (const Case &c : cases) {
    back_end_->max_volume = c.device_max;
    gain.proposed_level = c.proposed;
    // A marker: with the analog gain control active the output is written even when the device
    // should leave its level alone, and then it is 0.
    uint32_t new_level = 12345;
    EXPECT_EQ(0, transport.RecordedDataIsAvailable(block.data(), 160, 2, 1, 16000, 0, 0,
                                                   c.device_level, new_level))
        << c.what;
    EXPECT_EQ(c.engine_level, gain.analog_level) << c.what;
    EXPECT_EQ(c.new_device_level, new_level) << c.what;
  }

  // Mode 3 takes the gain control out of its analog mode. From here on the level output must stay
  // unwritten, where the rows above expect 0.
  ASSERT_EQ(0, processing_->_SetAgcStatus(true, 3));
  back_end_->max_volume = 255;
  uint32_t untouched = 12345;
  EXPECT_EQ(
      0, transport.RecordedDataIsAvailable(block.data(), 160, 2, 1, 16000, 0, 0, 128, untouched));
  EXPECT_EQ(0, gain.analog_level) << "no analog gain control: level 0";
  EXPECT_EQ(12345u, untouched) << "and the device level is not written";
}

// Asks the engine for a block to play, once with an impossible rate and once in stereo at 48 kHz,
// and checks how much of the buffer was written.
TEST_F(SubInterfacesTest, PlayoutBlocksComeInTheDeviceFormat) {
  InitWithChannel();
  AudioTransport &transport = static_cast<VoiceEngineImpl *>(engine_)->base();
  // Twice the size of the block asked for: 480 samples in two channels make 960 values, and the
  // other half should keep the fill value 0x55.
  std::vector<int16_t> out(1920, 0x55);
  uint32_t samples_out = 99;
  // A rate of 0 must fail before anything is written, both in the buffer and in the sample count,
  // which keeps its 99.
  EXPECT_EQ(-1, transport.NeedMorePlayData(480, 4, 2, 0, out.data(), samples_out))
      << "a rate the resampler refuses";
  EXPECT_EQ(99u, samples_out);
  EXPECT_EQ(0x55, out[0]) << "nothing copied";
  EXPECT_EQ(0, transport.NeedMorePlayData(480, 4, 2, 48000, out.data(), samples_out));
  // The count is per channel: 480, although 960 values were written.
  EXPECT_EQ(480u, samples_out);
  // Index 959 is the last value of the block and index 960 the first one after it.
  EXPECT_EQ(0, out[959]) << "a silent channel plays silence in both channels";
  EXPECT_EQ(0x55, out[960]) << "no more than one block";
}

// Recording is shared among the sending channels: the first to send starts it and the last to stop
// ends it.
TEST_F(SubInterfacesTest, RecordingRunsWhileAnyChannelSends) {
  InitWithChannel();
  // Fetched after InitWithChannel, which replaces the device module; an earlier reference would
  // point to the destroyed one.
  AudioDeviceModule &device = *static_cast<VoiceEngineImpl *>(engine_)->shared().audio_device;
  const int second = base_->CreateChannel(&observer_);
  ASSERT_EQ(1, second);
  EXPECT_FALSE(device.Recording());
  ASSERT_EQ(0, base_->StartSend(channel_));
  EXPECT_TRUE(device.Recording()) << "the first sending channel starts recording";
  ASSERT_EQ(0, base_->StartSend(second));
  // Starting a channel twice must not count it twice. Otherwise its single stop further down would
  // leave recording on.
  ASSERT_EQ(0, base_->StartSend(second)) << "already sending";
  ASSERT_EQ(0, base_->StopSend(channel_));
  EXPECT_TRUE(device.Recording()) << "another channel still sends";
  ASSERT_EQ(0, base_->StopSend(second));
  EXPECT_FALSE(device.Recording()) << "the last one stops it";
  // Stopping an unknown channel is an error, while deleting one, at the end of the test, is not.
  EXPECT_EQ(-1, base_->StopSend(7));
  EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError());
  // Deleted here because TearDown knows only the fixture's own channel.
  EXPECT_EQ(0, base_->DeleteChannel(second));
  EXPECT_EQ(0, base_->DeleteChannel(17)) << "an unknown id is no failure";
}

// Checks that choosing another device brings back playout or recording if it was running, and what
// state remains after a refused choice.
TEST_F(SubInterfacesTest, DeviceSelectionRestartsWhatRan) {
  InitWithChannel();
  AudioDeviceModule &device = *static_cast<VoiceEngineImpl *>(engine_)->shared().audio_device;
  ASSERT_EQ(0, hardware_->StartPlayout());
  EXPECT_TRUE(device.Playing());
  EXPECT_EQ(0, hardware_->StartPlayout()) << "already playing";
  struct Case {
    int index, result;
    bool playing;
    int selected_kind;
  };
  // Indexes -1 and -2 select a kind, which the back-end records. Index 0 selects from the list, so
  // the recorded kind stays -2. Index 3 does not exist: the call fails, playout stays stopped and
  // the kind is still -2.
  const Case playout_cases[] = {
      {-1, 0, true, -1}, {-2, 0, true, -2}, {0, 0, true, -2}, {3, -1, false, -2}};
  for (const Case &c : playout_cases) {
    // A row must start with playout running, otherwise `playing` would say nothing about the
    // restart.
    if (!device.Playing()) {
      ASSERT_EQ(0, hardware_->StartPlayout());
    }
    EXPECT_EQ(c.result, hardware_->SetPlayoutDevice(c.index)) << c.index;
    EXPECT_EQ(c.playing, device.Playing()) << c.index;
    EXPECT_EQ(c.selected_kind, back_end_->playout_kind) << c.index;
  }
  EXPECT_EQ(VE_SOUNDCARD_ERROR, base_->LastError()) << "no device 3";

  ASSERT_EQ(0, hardware_->StartRecording());
  // The recording channel may be 0 to 2, so 3 is refused although device 0 exists.
  EXPECT_EQ(-1, hardware_->SetRecordingDevice(0, 3));
  EXPECT_EQ(VE_INVALID_ARGUMENT, base_->LastError());
  EXPECT_FALSE(device.Recording()) << "stopped for the change, not restarted";
  ASSERT_EQ(0, hardware_->StartRecording());
  // The same call with a valid channel brings recording back without another start by the test.
  EXPECT_EQ(0, hardware_->SetRecordingDevice(-1, 2));
  EXPECT_TRUE(device.Recording());
  EXPECT_EQ(-1, back_end_->recording_kind);
  EXPECT_EQ(0, hardware_->stopRecording());
  EXPECT_EQ(0, hardware_->stopPlayout());
}

// Checks that the options of the base interface arrive in the channel's own modules, and that
// switching playout off silences the channel's part of the mix.
TEST_F(SubInterfacesTest, BaseChannelOptionsReachTheChannel) {
  EXPECT_EQ(-1, base_->EnableChannelPlayout(0, true));
  EXPECT_EQ(VE_NOT_INITED, base_->LastError()) << "the playout switch needs Init";
  InitWithChannel();
  // The module created last belongs to the channel and handles received sound; the near-end module
  // used in other tests comes earlier in the list.
  test::FakeAudioProcessing &far_end = *modules_.processing.back();
  test::FakeDecodingModule &decoder = *modules_.decoding.back();
  DecodingStatistics current, timing;
  struct Case {
    const char *name;
    std::function<int(int)> call;
  };
  // The calls take the channel id as a parameter, so one table serves both the unknown channel 9
  // and the real one.
  const Case cases[] = {
      {"EnableChannelPlayout", [&](int id) { return base_->EnableChannelPlayout(id, false); }},
      {"EnableRxFixedAgc", [&](int id) { return base_->EnableRxFixedAgc(id, true); }},
      {"EnableRxHighPassFilter", [&](int id) { return base_->EnableRxHighPassFilter(id, true); }},
      {"GetChannelDecodingStatistics",
       [&](int id) { return base_->GetChannelDecodingStatistics(id, current, timing); }},
      {"SetChannelRtpOption", [&](int id) { return base_->SetChannelRtpOption(id, 5); }},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(-1, c.call(9)) << c.name;
    EXPECT_EQ(VE_CHANNEL_NOT_VALID, base_->LastError()) << c.name;
    EXPECT_EQ(0, c.call(channel_)) << c.name;
  }
  // The options set by the table remain in force, and the checks from here on read them from the
  // doubles. Playout is left switched off.
  EXPECT_EQ(GainControl::kFixedDigital, far_end.gain.mode()) << "receive gain control";
  EXPECT_TRUE(far_end.gain.enabled);
  EXPECT_TRUE(far_end.high_pass.enabled);
  EXPECT_TRUE(far_end.high_pass.alternative_8k) << "the receive path's filter";
  EXPECT_EQ(40, current.current_buffer_size_ms) << "the decoder's statistics";
  EXPECT_EQ(5, channel_rtp_->option);

  // The channel's frame for the mix, with playout off and on again.
  voe::SharedData &shared = static_cast<VoiceEngineImpl *>(engine_)->shared();
  const std::vector<int16_t> speech(320, 1000);
  // Off comes first, then on, which also shows that the switch can be reversed.
  for (bool enabled : {false, true}) {
    ASSERT_EQ(0, base_->EnableChannelPlayout(channel_, enabled));
    decoder.Deliver(speech.data(), 160, 16000);
    AudioFrame frame;
    // Holds the channel until the end of this pass; the frame is taken from the channel directly,
    // without the mixer.
    voe::ScopedChannel found(shared.channel_manager, channel_);
    // The frame is asked for at 32 kHz although the decoder delivered 16 kHz. The input is
    // constant, so the value 1000 is still expected after the rate change.
    ASSERT_EQ(0, found.get()->GetAudioFrame(32000, &frame, 0));
    EXPECT_EQ(enabled ? 1000 : 0, frame.data_[100]) << (enabled ? "playing" : "silenced");
  }
}

// Goes through the device and mute calls on an initialised engine and checks the result and the
// recorded code separately, because some calls return 0 and still record a code, and others fail
// without one.
TEST_F(SubInterfacesTest, DeviceQueriesAndMutesAfterInit) {
  InitWithChannel();
  // Markers that the calls should replace, except `layer`, whose 42 is expected to survive.
  int count = -1, load = -1, layer = 42;
  bool flag = false;
  char name[VoEHardware::kNameSize], guid[VoEHardware::kNameSize];
  struct Case {
    const char *name;
    std::function<int()> call;
    int result, error; // error 0: none recorded
  };
  // The order matters for the shared outputs: `flag` is written by several rows, and the check
  // after the loop reads what the last one, the microphone mute, left there. Index 1 fails for
  // both names because there is one device of each kind.
  const Case cases[] = {
      {"RecordingDeviceCount", [&] { return hardware_->RecordingDeviceCount(count); }, 0, 0},
      {"PlayoutDeviceCount", [&] { return hardware_->PlayoutDeviceCount(count); }, 0, 0},
      {"GetPlayoutDeviceName 0", [&] { return hardware_->GetPlayoutDeviceName(0, name, guid); }, 0,
       0},
      {"GetPlayoutDeviceName 1", [&] { return hardware_->GetPlayoutDeviceName(1, name, guid); }, -1,
       VE_CANNOT_RETRIEVE_DEVICE_NAME},
      {"GetRecordingDeviceName 1", [&] { return hardware_->GetRecordingDeviceName(1, name, guid); },
       -1, VE_CANNOT_RETRIEVE_DEVICE_NAME},
      {"RecordingIsAvailable", [&] { return hardware_->RecordingIsAvailable(flag); }, 0, 0},
      {"PlayoutIsAvailable", [&] { return hardware_->PlayoutIsAvailable(flag); }, 0, 0},
      {"GetCPULoad", [&] { return hardware_->GetCPULoad(load); }, 0, 0},
      {"GetAudioDeviceLayer", [&] { return hardware_->GetAudioDeviceLayer(layer); }, 0,
       VE_UNDEFINED_SC_ERR},
      {"ResetAudioDevice", [&] { return hardware_->ResetAudioDevice(); }, -1,
       VE_FUNC_NOT_SUPPORTED},
      {"SetLoudspeakerStatus2", [&] { return hardware_->SetLoudspeakerStatus2(true); }, -1,
       VE_FUNC_NOT_SUPPORTED},
      {"SetRecordingDeviceLocation", [&] { return hardware_->SetRecordingDeviceLocation(1); }, 0,
       VE_FUNC_NOT_SUPPORTED},
      {"EnableBuiltInAec", [&] { return hardware_->EnableBuiltInAec(true); }, -1, 0},
      {"BuiltInAecEnabled", [&] { return hardware_->BuiltInAecEnabled() ? 0 : -1; }, -1, 0},
      {"SetSpeakerMute", [&] { return volume_->SetSpeakerMute(true); }, -1, VE_GET_MIC_VOL_ERROR},
      {"GetSpeakerMute", [&] { return volume_->GetSpeakerMute(flag); }, -1, VE_GET_MIC_VOL_ERROR},
      {"SetMicrophoneMute", [&] { return volume_->SetMicrophoneMute(true); }, 0, 0},
      {"GetMicrophoneMute", [&] { return volume_->GetMicrophoneMute(flag); }, 0, 0},
  };
  for (const Case &c : cases) {
    // A known code first: a case that records none leaves it.
    ASSERT_EQ(-1, hardware_->SetAudioDeviceLayer(1));
    // Layer 1 would be valid, but after Init the setting is closed, which gives a code that none
    // of the rows expects for itself.
    ASSERT_EQ(VE_ALREADY_INITED, base_->LastError());
    EXPECT_EQ(c.result, c.call()) << c.name;
    // A row with error 0 must leave the planted code in place.
    EXPECT_EQ(c.error != 0 ? c.error : VE_ALREADY_INITED, base_->LastError()) << c.name;
  }
  EXPECT_EQ(1, count) << "one device of each kind";
  EXPECT_TRUE(flag) << "the microphone mute reads back";
  EXPECT_EQ(0, load);
  EXPECT_EQ(42, layer) << "layer 6 is no layer the call engine knows: left unwritten";
}

} // namespace
} // namespace webrtc
