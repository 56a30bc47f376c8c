#include "libvoip/voip2/voe_wrap_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "libvoip/voip2/config.h"
#include "libvoip/voip2/mock_voe_interfaces.h"
#include "libvoip/voip2/work_directory.h"

namespace voip {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;
using ::testing::StrictMock;

// One entry of the reported device list. Both strings are copied with strcpy, so neither may be
// null; an empty id stands for a device without an identifier of its own.
struct Device {
  const char *name;
  const char *id;
};

// Used as a StrictMock, so an event that reaches it without an expectation fails the test. That is
// how events sent too early are shown to be dropped.
class MockDeviceObserver : public IVoEDeviceObserver {
public:
  MOCK_METHOD(void, OnVolumeChanged, (AudioDeviceType, unsigned), (override));
  MOCK_METHOD(void, OnMuteChanged, (AudioDeviceType, bool), (override));
  MOCK_METHOD(void, OnDeviceText, (const std::string &), (override));
  MOCK_METHOD(void, OnDeviceError, (int), (override));
  MOCK_METHOD(void, OnAudioPath, (int), (override));
  MOCK_METHOD(void, OnDeviceEvent, (int), (override));
};

// The mocks are members and the wrappers are locals of the tests, so a wrapper is destroyed first.
// This order matters because its destructor calls Release on the interfaces it was given.
class VoEWrapImplTest : public testing::Test {
protected:
  // Reset before and after, so that a setting made by one test reaches neither the next test nor
  // another suite in the same process.
  void SetUp() override { config::Config::Instance().ResetForTesting(); }
  void TearDown() override { config::Config::Instance().ResetForTesting(); }

  // Returned by value: a test can replace one pointer in its copy and leave the fixture's own
  // mocks as they are.
  VoEInterfaces Interfaces() {
    VoEInterfaces interfaces;
    interfaces.base = &base_;
    interfaces.hardware = &hardware_;
    interfaces.volume = &volume_;
    interfaces.processing = &processing_;
    interfaces.rtp = &rtp_;
    interfaces.dtmf = &dtmf_;
    interfaces.external_media = &external_media_;
    interfaces.codec = &codec_;
    interfaces.call_report = &call_report_;
    return interfaces;
  }

  std::unique_ptr<VoEWrapImpl> MakeWrap() { return std::make_unique<VoEWrapImpl>(Interfaces()); }

  // The playback and recording lists the hardware reports.
  void ListDevices(const std::vector<Device> &devices) {
    // The list is captured by copy because the mock actions keep this lambda long after the
    // caller's argument may be gone. An index outside the list answers -1, the engine's failure
    // value.
    auto fill = [devices](int index, char *name, char *id) {
      if (index < 0 || index >= static_cast<int>(devices.size()))
        return -1;
      std::strcpy(name, devices[static_cast<size_t>(index)].name);
      std::strcpy(id, devices[static_cast<size_t>(index)].id);
      return 0;
    };
    const int count = static_cast<int>(devices.size());
    // ON_CALL only sets a default and expects nothing, so a test can still lay an EXPECT_CALL or a
    // narrower ON_CALL over it. Playback and recording report the same list.
    ON_CALL(hardware_, PlayoutDeviceCount(_))
        .WillByDefault(DoAll(SetArgReferee<0>(count), Return(0)));
    ON_CALL(hardware_, RecordingDeviceCount(_))
        .WillByDefault(DoAll(SetArgReferee<0>(count), Return(0)));
    ON_CALL(hardware_, GetPlayoutDeviceName(_, _, _)).WillByDefault(Invoke(fill));
    ON_CALL(hardware_, GetRecordingDeviceName(_, _, _)).WillByDefault(Invoke(fill));
  }

  // NiceMock lets calls without an expectation pass silently, and an int method then returns 0,
  // which the wrapper takes as success. A refusal therefore has to be spelled out, and a forbidden
  // call needs Times(0) to be noticed.
  NiceMock<webrtc::MockVoEBase> base_;
  NiceMock<webrtc::MockVoEHardware> hardware_;
  NiceMock<webrtc::MockVoEVolumeControl> volume_;
  NiceMock<webrtc::MockVoEAudioProcessing> processing_;
  NiceMock<webrtc::MockVoERTP_RTCP> rtp_;
  NiceMock<webrtc::MockVoEDtmf> dtmf_;
  NiceMock<webrtc::MockVoEExternalMedia> external_media_;
  NiceMock<webrtc::MockVoECodec> codec_;
  NiceMock<webrtc::MockVoECallReport> call_report_;
};

// The middle device has an empty id, which forces the wrapper to make one from the name. The other
// two keep the ids they report.
const std::vector<Device> kDevices = {
    {"Speakers", "{guid-speakers}"},
    {"Headset", ""},
    {"Dock", "{guid-dock}"},
};

// Index 1 has no id, so the wrapper answers "@name=Headset"; index 2 returns its own "{guid-dock}"
// unchanged. Both directions are walked, since each has its own engine calls.
TEST_F(VoEWrapImplTest, DeviceNamesGiveNamelessDevicesTheNameId) {
  ListDevices(kDevices);
  auto wrap = MakeWrap();
  for (AudioDeviceType type : {kAudioDeviceRecording, kAudioDevicePlayback}) {
    unsigned count = 0;
    ASSERT_TRUE(wrap->GetDeviceCount(type, &count));
    ASSERT_EQ(3u, count);
    std::string name, id;
    ASSERT_TRUE(wrap->GetDeviceName(type, 1, &name, &id));
    EXPECT_EQ("Headset", name);
    EXPECT_EQ("@name=Headset", id);
    ASSERT_TRUE(wrap->GetDeviceName(type, 2, &name, &id));
    EXPECT_EQ("{guid-dock}", id);
    // With three devices the valid indices are 0 to 2, so 3 is the first one to be refused.
    EXPECT_FALSE(wrap->GetDeviceName(type, 3, &name, &id)) << "past the list";
  }
}

// The return value and the remembered selection are separate columns because they can differ: a
// refused device gives false and is remembered all the same.
struct SelectCase {
  const char *label;
  AudioDeviceType type;
  const char *id;
  // Has no effect when engine_index is -1, since then no setter is called.
  bool engine_accepts;
  bool expected;
  int engine_index; // -1: the engine is not asked
  // -1 together with an empty remembered_id means that nothing has been selected yet.
  int remembered_index;
  const char *remembered_id;
};

// An id must equal the one GetDeviceName would report. "@name=Headset" finds index 1 because that
// device has no guid, while "@name=Dock" finds nothing because that device is known as
// "{guid-dock}". The empty id picks index 0 and is remembered as empty, not replaced by
// "{guid-speakers}".
const SelectCase kSelectCases[] = {
    {"playback by guid", kAudioDevicePlayback, "{guid-dock}", true, true, 2, 2, "{guid-dock}"},
    {"recording by name id", kAudioDeviceRecording, "@name=Headset", true, true, 1, 1,
     "@name=Headset"},
    {"empty id is the first device", kAudioDevicePlayback, "", true, true, 0, 0, ""},
    {"unknown id keeps the selection", kAudioDevicePlayback, "{guid-gone}", true, false, -1, -1,
     ""},
    {"name of a device with a guid", kAudioDeviceRecording, "@name=Dock", true, false, -1, -1, ""},
    {"refused selection is still remembered", kAudioDevicePlayback, "{guid-speakers}", false, false,
     0, 0, "{guid-speakers}"},
};

// Each case builds a new wrapper, so the selection starts out empty and a remembered value can
// only come from the one SetDevice call.
TEST_F(VoEWrapImplTest, SetDeviceSelectsByIdAndRemembers) {
  for (const SelectCase &c : kSelectCases) {
    SCOPED_TRACE(c.label);
    // hardware_ serves all the cases, so what the previous one expected is checked and dropped
    // here. Defaults set with ON_CALL survive this call.
    testing::Mock::VerifyAndClearExpectations(&hardware_);
    ListDevices(kDevices);
    auto wrap = MakeWrap();
    const int answer = c.engine_accepts ? 0 : -1;
    // An id that matches nothing must not touch either direction, so both setters are forbidden
    // whatever the type of the case.
    if (c.engine_index < 0) {
      EXPECT_CALL(hardware_, SetPlayoutDevice(_)).Times(0);
      EXPECT_CALL(hardware_, SetRecordingDevice(_, _)).Times(0);
    } else if (c.type == kAudioDevicePlayback) {
      EXPECT_CALL(hardware_, SetPlayoutDevice(c.engine_index)).WillOnce(Return(answer));
    } else {
      // The caller never gives the second argument; the wrapper adds the 2 itself.
      EXPECT_CALL(hardware_, SetRecordingDevice(c.engine_index, 2)).WillOnce(Return(answer));
    }
    EXPECT_EQ(c.expected, wrap->SetDevice(c.type, c.id));
    // Filled beforehand so that an empty result proves the wrapper wrote to it, even where it
    // answers -1.
    std::string id = "untouched";
    EXPECT_EQ(c.remembered_index, wrap->GetSelectedDevice(c.type, &id));
    EXPECT_EQ(c.remembered_id, id);
  }
}

// A list that cannot be read selects nothing; a device whose name cannot be read is passed over.
TEST_F(VoEWrapImplTest, SetDeviceOverAnUnreadableList) {
  // The first half makes the playback count fail, the second makes one recording name fail. Only
  // the first is fatal to the search.
  ListDevices(kDevices);
  auto wrap = MakeWrap();
  // Without a count there is nothing to search, so SetDevice fails before any setter. The earlier
  // state stays: index -1 and an empty id.
  EXPECT_CALL(hardware_, PlayoutDeviceCount(_)).WillOnce(Return(-1));
  EXPECT_CALL(hardware_, SetPlayoutDevice(_)).Times(0);
  EXPECT_FALSE(wrap->SetDevice(kAudioDevicePlayback, "{guid-dock}"));
  std::string id = "untouched";
  EXPECT_EQ(-1, wrap->GetSelectedDevice(kAudioDevicePlayback, &id));
  EXPECT_EQ("", id);

  // The newest matching ON_CALL wins, so only index 1 fails while 0 and 2 still come from the
  // list. "{guid-dock}" must then be selected as 2: an unreadable entry is skipped but keeps its
  // place in the engine's numbering.
  ON_CALL(hardware_, GetRecordingDeviceName(1, _, _)).WillByDefault(Return(-1));
  EXPECT_CALL(hardware_, SetRecordingDevice(2, 2)).WillOnce(Return(0));
  EXPECT_TRUE(wrap->SetDevice(kAudioDeviceRecording, "{guid-dock}"));
  EXPECT_EQ(2, wrap->GetSelectedDevice(kAudioDeviceRecording, &id));
  EXPECT_EQ("{guid-dock}", id);
}

// Strict mocks stand in for the two interfaces that device calls use, so a single call that slips
// through fails the test even if the wrapper's answer is right.
TEST_F(VoEWrapImplTest, UnknownDeviceKindNeverReachesTheEngine) {
  StrictMock<webrtc::MockVoEHardware> hardware;
  StrictMock<webrtc::MockVoEVolumeControl> volume;
  VoEInterfaces interfaces = Interfaces();
  interfaces.hardware = &hardware;
  interfaces.volume = &volume;
  // The destructor still releases both interfaces, and a strict mock would report that as a
  // failure if it were not expected.
  EXPECT_CALL(hardware, Release());
  EXPECT_CALL(volume, Release());
  auto wrap = std::make_unique<VoEWrapImpl>(interfaces);
  // A value that is neither playback nor recording. A wrapper that treated everything but one kind
  // as the other would let it through.
  const auto other = static_cast<AudioDeviceType>(2);
  unsigned value = 0;
  bool flag = false;
  std::string name, id;
  EXPECT_FALSE(wrap->GetDeviceCount(other, &value));
  EXPECT_FALSE(wrap->GetDeviceName(other, 0, &name, &id));
  // For a known kind an empty id selects the first device, so this checks that the kind is tested
  // before the id.
  EXPECT_FALSE(wrap->SetDevice(other, ""));
  EXPECT_FALSE(wrap->SetDeviceById(other, 0, "x"));
  EXPECT_EQ(-1, wrap->GetSelectedDevice(other, &id));
  EXPECT_FALSE(wrap->SetDeviceMute(other, true));
  EXPECT_FALSE(wrap->GetDeviceMute(other, &flag));
  EXPECT_FALSE(wrap->SetDeviceVolume(other, 10));
  EXPECT_FALSE(wrap->GetDeviceVolume(other, &value));
}

// The level is passed on as it is: 300 reaches the engine unclamped and it is the engine's -1 that
// becomes false. Each expectation names one side only, so a mix-up of speaker and microphone shows
// as an unmatched call.
TEST_F(VoEWrapImplTest, VolumeAndMuteGoToSpeakerOrMicrophone) {
  auto wrap = MakeWrap();
  EXPECT_CALL(volume_, SetSpeakerVolume(200u)).WillOnce(Return(0));
  EXPECT_CALL(volume_, SetMicVolume(300u)).WillOnce(Return(-1));
  EXPECT_CALL(volume_, SetSpeakerMute(true)).WillOnce(Return(0));
  EXPECT_CALL(volume_, SetMicrophoneMute(false)).WillOnce(Return(0));
  // The engine returns the level through a reference, which SetArgReferee fills; the int result
  // only says whether that worked.
  EXPECT_CALL(volume_, GetMicVolume(_)).WillOnce(DoAll(SetArgReferee<0>(42u), Return(0)));
  EXPECT_TRUE(wrap->SetDeviceVolume(kAudioDevicePlayback, 200));
  EXPECT_FALSE(wrap->SetDeviceVolume(kAudioDeviceRecording, 300)) << "refused by the engine";
  EXPECT_TRUE(wrap->SetDeviceMute(kAudioDevicePlayback, true));
  EXPECT_TRUE(wrap->SetDeviceMute(kAudioDeviceRecording, false));
  unsigned level = 0;
  EXPECT_TRUE(wrap->GetDeviceVolume(kAudioDeviceRecording, &level));
  EXPECT_EQ(42u, level);
}

// The first group of fields is the input to one Init call, from the settings, the record
// parameters and the engine's answer. The fields from expected onwards are what must follow from
// it.
struct InitCase {
  const char *label;
  bool no_device;
  const char *mic_setting;
  const char *record_mic;
  const char *record_speaker;
  const char *apm_setting;
  // Only used when layer_asked is true; otherwise no layer call is allowed at all.
  bool layer_ok;
  bool expected;
  bool layer_asked;
  bool engine_initialised;
  const char *mic_file;     // null: not handed on
  const char *speaker_file; // null: not handed on
  const char *apm_path;     // null: not handed on
};

// A mic or speaker file makes the wrapper switch the device layer first, while a processing dump
// alone does not. When both sources name a mic file the record parameters win: "mic.wav" gives way
// to "rec-mic.wav". In no-device mode the engine is still initialised, but the dump is not
// started.
const InitCase kInitCases[] = {
    {"no files leave the device layer alone", false, "", "", "", "", true, true, false, true,
     nullptr, nullptr, nullptr},
    {"mic file from the settings", false, "mic.wav", "", "", "", true, true, true, true, "mic.wav",
     nullptr, nullptr},
    {"record files win over the settings", false, "mic.wav", "rec-mic.wav", "rec-spk.wav", "", true,
     true, true, true, "rec-mic.wav", "rec-spk.wav", nullptr},
    {"failed layer switch stops before the engine", false, "mic.wav", "", "", "", false, false,
     true, false, nullptr, nullptr, nullptr},
    {"processing dump in the work directory", false, "", "", "", "apm.dump", true, true, false,
     true, nullptr, nullptr, "/work-dir/apm.dump"},
    {"no dump without a device", true, "", "", "", "apm.dump", true, true, false, true, nullptr,
     nullptr, nullptr},
};

TEST_F(VoEWrapImplTest, InitFollowsFilesAndSettings) {
  // Held for the whole process and put back to empty at the end of the test. The directory is
  // joined in front of the dump's file name, giving "/work-dir/apm.dump".
  voip2::SetWorkDirectory("/work-dir/");
  for (const InitCase &c : kInitCases) {
    SCOPED_TRACE(c.label);
    // New mocks in each round tie the call counts to a single case; they are verified when the
    // round's scope ends.
    NiceMock<webrtc::MockVoEBase> base;
    NiceMock<webrtc::MockVoEHardware> hardware;
    VoEInterfaces interfaces = Interfaces();
    interfaces.base = &base;
    interfaces.hardware = &hardware;
    config::Config &settings = config::Config::Instance();
    // The fixture resets only around the whole test, so each round clears what the one before it
    // set.
    settings.ResetForTesting();
    settings.audio_mic_input_file.set(c.mic_setting);
    settings.audio_apm_out_file.set(c.apm_setting);
    voip2::CreatePrms record;
    record.mic_input_file = c.record_mic;
    record.speaker_input_file = c.record_speaker;

    // The layer switch has to succeed before the engine is initialised. If it answers -1, Init
    // returns false and neither the engine's Init nor the observer registration may follow.
    if (c.layer_asked)
      EXPECT_CALL(hardware, SetAudioDeviceLayer(6)).WillOnce(Return(c.layer_ok ? 0 : -1));
    else
      EXPECT_CALL(hardware, SetAudioDeviceLayer(_)).Times(0);
    EXPECT_CALL(base, Init(c.no_device)).Times(c.engine_initialised ? 1 : 0);
    // The paths are collected instead of expected, so one comparison covers a call that is
    // missing, repeated or made with the wrong path.
    std::vector<std::string> mic_files, speaker_files, apm_paths;
    auto record_into = [](std::vector<std::string> *seen) {
      return Invoke([seen](const char *path) {
        seen->push_back(path);
        return 0;
      });
    };
    ON_CALL(base, SetMicrophoneInputFile(_)).WillByDefault(record_into(&mic_files));
    ON_CALL(base, StartPlayoutFileRecording(_)).WillByDefault(record_into(&speaker_files));
    ON_CALL(base, StartProcessingDebugRecording(_)).WillByDefault(record_into(&apm_paths));
    EXPECT_CALL(base, RegisterVoiceEngineObserver(_)).Times(c.engine_initialised ? 1 : 0);
    // Has to come by the time the wrapper is destroyed at the end of the round, and only if an
    // observer was registered before.
    EXPECT_CALL(base, DeRegisterVoiceEngineObserver()).Times(c.engine_initialised ? 1 : 0);

    auto wrap = std::make_unique<VoEWrapImpl>(interfaces);
    EXPECT_EQ(c.expected, wrap->Init(c.no_device, &record));
    // Turns a null column into an empty list, which then matches a file that was never handed on.
    auto only = [](const char *path) {
      return path ? std::vector<std::string>{path} : std::vector<std::string>{};
    };
    EXPECT_EQ(only(c.mic_file), mic_files);
    EXPECT_EQ(only(c.speaker_file), speaker_files);
    EXPECT_EQ(only(c.apm_path), apm_paths);
  }
  voip2::SetWorkDirectory("");
}

// A failed registration is not fatal: Init goes on to start the dump and returns true. The wrapper
// must also remember the failure, because an observer that was never registered must not be
// deregistered.
TEST_F(VoEWrapImplTest, RefusedObserverRegistrationStillStartsTheEngine) {
  voip2::SetWorkDirectory("/work-dir/");
  config::Config::Instance().audio_apm_out_file.set("apm.dump");
  EXPECT_CALL(base_, RegisterVoiceEngineObserver(_)).WillOnce(Return(-1));
  EXPECT_CALL(base_, StartProcessingDebugRecording(StrEq("/work-dir/apm.dump")))
      .WillOnce(Return(0));
  EXPECT_CALL(base_, DeRegisterVoiceEngineObserver()).Times(0);
  // The wrapper is a temporary and dies at the end of this statement, so its destructor is covered
  // by the Times(0) above. Init also accepts null record parameters.
  EXPECT_TRUE(MakeWrap()->Init(false, nullptr));
  voip2::SetWorkDirectory("");
}

// Both start calls must answer true without asking the engine. Times(0) is what proves it: the
// mock's default of 0 would also become true, so the results alone could not tell the two paths
// apart.
TEST_F(VoEWrapImplTest, NoDeviceModeSkipsDevicesAndProcessing) {
  auto wrap = MakeWrap();
  ASSERT_TRUE(wrap->Init(true, nullptr));
  EXPECT_CALL(hardware_, StartPlayout()).Times(0);
  EXPECT_CALL(hardware_, StartRecording()).Times(0);
  EXPECT_CALL(processing_, SetEcStatus(_, _)).Times(0);
  EXPECT_CALL(processing_, _SetAgcStatus(_, _)).Times(0);
  EXPECT_CALL(processing_, SetNsStatus(_, _)).Times(0);
  EXPECT_TRUE(wrap->StartPlayout());
  EXPECT_TRUE(wrap->StartRecording());
  wrap->ApplyAudioProcessingDefaults();
}

// The counterpart with devices, where the engine's answer decides. Playout and recording get
// different answers so that a swap of the two would show.
TEST_F(VoEWrapImplTest, DevicePlayoutAndRecordingReportTheEngine) {
  auto wrap = MakeWrap();
  ASSERT_TRUE(wrap->Init(false, nullptr));
  EXPECT_CALL(hardware_, StartPlayout()).WillOnce(Return(-1));
  EXPECT_CALL(hardware_, StartRecording()).WillOnce(Return(0));
  EXPECT_FALSE(wrap->StartPlayout());
  EXPECT_TRUE(wrap->StartRecording());
}

// A forced mode of -1 leaves the default, which ends as on with mode 5. 0 switches echo control
// off, and 4 switches it on with that mode.
struct ForcedEchoCase {
  int forced_mode;
  bool last_on;
  int last_mode;
};

TEST_F(VoEWrapImplTest, ProcessingDefaultsWithForcedEchoMode) {
  for (const ForcedEchoCase &c :
       {ForcedEchoCase{-1, true, 5}, ForcedEchoCase{0, false, 0}, ForcedEchoCase{4, true, 4}}) {
    SCOPED_TRACE(c.forced_mode);
    NiceMock<webrtc::MockVoEAudioProcessing> processing;
    VoEInterfaces interfaces = Interfaces();
    interfaces.processing = &processing;
    config::Config::Instance().audio_force_aec_mode.set(c.forced_mode);
    bool ec_on = false;
    // No case expects -100, so the comparison fails if SetEcStatus is never called. The false in
    // ec_on alone would not show that, since the case with mode 0 ends with false too.
    int ec_mode = -100;
    // Each call overwrites the last, so only the final state counts and the wrapper may set a
    // default first and the forced mode after it.
    ON_CALL(processing, SetEcStatus(_, _)).WillByDefault(Invoke([&](bool on, int mode) {
      ec_on = on;
      ec_mode = mode;
      return 0;
    }));
    // Gain control and noise suppression are expected exactly once with the same values in each
    // round: the forced echo mode must not affect them.
    EXPECT_CALL(processing, _SetAgcStatus(true, 3));
    EXPECT_CALL(processing, SetNsStatus(true, 0));
    VoEWrapImpl wrap(interfaces);
    wrap.ApplyAudioProcessingDefaults();
    EXPECT_EQ(c.last_on, ec_on);
    EXPECT_EQ(c.last_mode, ec_mode);
  }
}

TEST_F(VoEWrapImplTest, EngineEventsReachTheObserverOnceSet) {
  auto wrap = MakeWrap();
  // The events come in through the engine's observer interface, so the test calls them through
  // that type as the engine would.
  webrtc::VoiceEngineObserver &events = *wrap;
  StrictMock<MockDeviceObserver> observer;
  events.OnVolumeChanged(1, 0.4f); // dropped: no observer yet
  events.OnDeviceStatus(1);

  wrap->SetDeviceObserver(&observer);
  // The device's share of its range, on the engine's 0..255 scale; beyond the range, clamped.
  EXPECT_CALL(observer, OnVolumeChanged(kAudioDeviceRecording, 128u));
  EXPECT_CALL(observer, OnVolumeChanged(kAudioDevicePlayback, 255u));
  EXPECT_CALL(observer, OnVolumeChanged(kAudioDevicePlayback, 0u));
  EXPECT_CALL(observer, OnMuteChanged(kAudioDevicePlayback, true));
  EXPECT_CALL(observer, OnDeviceError(1));
  EXPECT_CALL(observer, OnAudioPath(3));
  EXPECT_CALL(observer, OnDeviceEvent(7));
  // Source 1 is reported as recording and 2 as playback. Half of 255 is 127.5 and must arrive as
  // 128, so plain truncation to 127 would fail. 1.5 is capped at 255 and -0.5 raised to 0.
  events.OnVolumeChanged(1, 0.5f);
  events.OnVolumeChanged(2, 1.5f);
  events.OnVolumeChanged(2, -0.5f);
  events.OnMuteChanged(2, true);
  // The same status was sent before the observer was set. A single expected OnDeviceError shows
  // that the early one was dropped and not kept for later.
  events.OnDeviceStatus(1);
  events.OnDevicePath(3);
  events.OnStatisticsEvent(7);
}

// The receive filters are expected for channel 5 only. Once a method has an expectation, a call
// with other arguments fails even on a NiceMock, so switching them for channel 4 would be caught.
TEST_F(VoEWrapImplTest, ChannelsTonesAndEffectsForward) {
  auto wrap = MakeWrap();
  EXPECT_CALL(base_, CreateChannel(nullptr)).WillOnce(Return(4)).WillOnce(Return(5));
  EXPECT_CALL(base_, EnableRxHighPassFilter(5, true));
  EXPECT_CALL(base_, EnableRxFixedAgc(5, true));
  EXPECT_EQ(4, wrap->CreateVoiceChannel(nullptr, false));
  EXPECT_EQ(5, wrap->CreateVoiceChannel(nullptr, true));

  // The caller gives only the channel and the event; the wrapper supplies 160 and 10.
  EXPECT_CALL(dtmf_, SendTelephoneEvent(5, 11, 160, 10)).WillOnce(Return(0));
  EXPECT_TRUE(wrap->SendTelephoneEvent(5, 11));
  // The voice effect calls answer with a bool, so here true is the success and the usual test for
  // 0 would turn the result round.
  EXPECT_CALL(processing_, SetVoiceEffectParameter(1, 16)).WillOnce(Return(true));
  EXPECT_TRUE(wrap->SetAudioEffect(1, static_cast<e_AudioEffect>(16)));
  EXPECT_CALL(processing_, SetVoiceEffectGain(0.5f)).WillOnce(Return(true));
  EXPECT_TRUE(wrap->SetAudioEffectLevel(0.5));
  EXPECT_FALSE(
      wrap->RegisterExternalMediaProcessing(-1, webrtc::kPlaybackAllChannelsMixed, nullptr))
      << "no processor";
}

// Each form reaches its own engine switch; only the engine's 0 is a success.
TEST_F(VoEWrapImplTest, LoudspeakerFormsReachTheirEngineSwitch) {
  // The two forms are overloads of one wrapper method, told apart only by the type of the
  // argument.
  enum Form { kBoolForm, kIntForm };
  struct Case {
    const char *name;
    Form form;
    int value;
    bool engine_on;
    int engine_answer;
    bool expected;
  };
  // On and off are paired with opposite engine answers, so the result cannot be mistaken for the
  // requested state. The -7 shows that the int is reduced to on or off before it reaches the
  // engine.
  const Case cases[] = {
      {"bool form on, refused", kBoolForm, 1, true, -1, false},
      {"bool form off, accepted", kBoolForm, 0, false, 0, true},
      {"int form on, refused", kIntForm, 1, true, -1, false},
      {"int form off, accepted", kIntForm, 0, false, 0, true},
      {"int form, any non-zero value is on", kIntForm, -7, true, 0, true},
  };
  auto wrap = MakeWrap();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both switches carry a count in each round: one call for the form in use and none for the
    // other.
    EXPECT_CALL(hardware_, SetLoudspeakerStatus(c.engine_on))
        .Times(c.form == kBoolForm ? 1 : 0)
        .WillRepeatedly(Return(c.engine_answer));
    EXPECT_CALL(hardware_, SetLoudspeakerStatus2(c.engine_on))
        .Times(c.form == kIntForm ? 1 : 0)
        .WillRepeatedly(Return(c.engine_answer));
    // The comparison makes the argument a bool and the plain value stays an int. Changing either
    // type here would silently pick the other overload.
    const bool answer = c.form == kBoolForm ? wrap->SetLoudspeakerStatus(c.value != 0)
                                            : wrap->SetLoudspeakerStatus(c.value);
    EXPECT_EQ(c.expected, answer);
    testing::Mock::VerifyAndClearExpectations(&hardware_);
  }
}

// The second byte tells RTCP (packet types 192-223, RFC 5761) from RTP.
TEST_F(VoEWrapImplTest, ReceivedPacketsGoToTheirEngineEntry) {
  enum Entry { kRtp, kRtcp, kDropped };
  struct Case {
    const char *name;
    std::vector<unsigned char> bytes;
    Entry entry;
  };
  // The second byte is 0x61, which is payload type 97 with the marker bit clear.
  const std::vector<unsigned char> rtp_header = {0x80, 0x61, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
  // The marker bit adds 128 to the payload type, which brings RTP close to the RTCP range. Type 63
  // gives 0xbf, or 191, just below 192, and type 96 gives 0xe0, or 224, just above 223. Packets
  // under four bytes are dropped, even when the second byte is a valid 200.
  const Case cases[] = {
      {"RTP, payload type 97", rtp_header, kRtp},
      {"RTP with the marker bit, payload type 0", {0x80, 0x80, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, kRtp},
      {"RTP, payload type 63 beside the RTCP range", {0x80, 0xbf, 0, 1}, kRtp},
      {"RTP, payload type 96 above it", {0x80, 0xe0, 0, 1}, kRtp},
      {"sender report", {0x80, 200, 0, 6, 0, 0, 0, 1}, kRtcp},
      {"receiver report", {0x81, 201, 0, 7}, kRtcp},
      {"APP", {0x80, 204, 0, 2}, kRtcp},
      {"lowest RTCP type", {0x80, 192, 0, 1}, kRtcp},
      {"highest RTCP type", {0x80, 223, 0, 1}, kRtcp},
      {"three bytes", {0x80, 200, 0}, kDropped},
      {"one byte", {0x80}, kDropped},
      {"empty", {}, kDropped},
  };
  auto wrap = MakeWrap();
  // The wrapper lives through all the cases, so its counter is a running total and is compared
  // after every packet, including those that must leave it unchanged.
  uint64_t dropped = 0;
  for (const Case &c : cases) {
    const unsigned size = static_cast<unsigned>(c.bytes.size());
    // An empty vector need not return null from data(), so null is passed explicitly. This also
    // covers a null pointer with size 0.
    const unsigned char *data = c.bytes.empty() ? nullptr : c.bytes.data();
    // The match is on the pointer itself, so the engine must be given the caller's buffer and not
    // a copy.
    EXPECT_CALL(rtp_, ReceivedRTPPacket(6, data, size)).Times(c.entry == kRtp ? 1 : 0);
    EXPECT_CALL(rtp_, ReceivedRTCPPacket(6, data, size)).Times(c.entry == kRtcp ? 1 : 0);
    wrap->ReceivedVoicePacket(6, data, size);
    if (c.entry == kDropped)
      ++dropped;
    EXPECT_EQ(dropped, wrap->dropped_packets()) << c.name;
    testing::Mock::VerifyAndClearExpectations(&rtp_);
  }
}

// The receive options need both an audio-only call and a channel that was really created. Id 0 is
// valid, so the wrapper has to test for a negative id and not for zero. A refused channel comes
// back as -1 with no option switched.
TEST_F(VoEWrapImplTest, VoiceChannelCreationAndItsReceiveOptions) {
  struct Case {
    const char *name;
    int engine_id;
    bool audio_only;
    int result;
    int options_switched;
  };
  const Case cases[] = {
      {"audio and video call", 4, false, 4, 0},
      {"audio-only call", 5, true, 5, 1},
      {"first channel id", 0, true, 0, 1},
      {"refused channel", -1, true, -1, 0},
  };
  auto wrap = MakeWrap();
  for (const Case &c : cases) {
    EXPECT_CALL(base_, CreateChannel(nullptr)).WillOnce(Return(c.engine_id));
    EXPECT_CALL(base_, EnableRxHighPassFilter(c.engine_id, true)).Times(c.options_switched);
    EXPECT_CALL(base_, EnableRxFixedAgc(c.engine_id, true)).Times(c.options_switched);
    EXPECT_EQ(c.result, wrap->CreateVoiceChannel(nullptr, c.audio_only)) << c.name;
    testing::Mock::VerifyAndClearExpectations(&base_);
  }
}

TEST_F(VoEWrapImplTest, FinalStatisticsOfAnUnknownChannelAreZero) {
  auto wrap = MakeWrap();
  // Writes into both records and then fails, so clearing them only before the engine call would
  // not be enough.
  auto scribble = [](int, webrtc::DecodingStatistics &current, webrtc::DecodingStatistics &timing) {
    current.packet_loss_rate = 99;
    timing.expand_rate = 98;
    return -1;
  };
  EXPECT_CALL(base_, GetChannelDecodingStatistics(9, _, _)).WillOnce(Invoke(scribble));
  webrtc::DecodingStatistics current, timing;
  // A field the failing engine call never touches, which shows that the whole record is cleared.
  current.current_buffer_size_ms = 77;
  wrap->GetDecodingStatistics(9, current, timing);
  EXPECT_EQ(0, current.packet_loss_rate);
  EXPECT_EQ(0, current.current_buffer_size_ms) << "a stale value of the caller";
  EXPECT_EQ(0, timing.expand_rate);

  // The same records are used again with a call that succeeds, and now the engine's values must be
  // kept.
  EXPECT_CALL(base_, GetChannelDecodingStatistics(2, _, _))
      .WillOnce(Invoke([](int, webrtc::DecodingStatistics &current, webrtc::DecodingStatistics &) {
        current.packet_loss_rate = 40;
        return 0;
      }));
  wrap->GetDecodingStatistics(2, current, timing);
  EXPECT_EQ(40, current.packet_loss_rate);

  EXPECT_CALL(call_report_, GetEchoMetricSummary(_))
      .WillOnce(Invoke([](webrtc::EchoStatistics &echo) {
        echo.erle.average = -100;
        return 0;
      }));
  webrtc::EchoStatistics echo;
  wrap->GetEchoStatistics(echo);
  EXPECT_EQ(-100, echo.erle.average) << "the engine's own record";
  EXPECT_CALL(processing_, GetLevelStatistics(_))
      .WillOnce(Invoke([](webrtc::LevelStatistics &levels) {
        levels.playout_rms = 7;
        return 0;
      }));
  webrtc::LevelStatistics levels;
  wrap->GetLevelStatistics(levels);
  EXPECT_EQ(7, levels.playout_rms);
}

// The wrapper and engine names differ for the remote value, which goes to SetChannelRtpOption. Its
// four bytes are all different, so a truncated or reordered value would not match.
TEST_F(VoEWrapImplTest, ChannelOperationsForward) {
  auto wrap = MakeWrap();
  EXPECT_CALL(base_, StartSend(3));
  EXPECT_CALL(base_, StopSend(3));
  EXPECT_CALL(base_, SetChannelRtpOption(3, 0x12345678));
  EXPECT_CALL(base_, DeleteChannel(3));
  wrap->StartSend(3);
  wrap->StopSend(3);
  wrap->SetVoiceRemoteValue(3, 0x12345678u);
  wrap->DeleteVoiceChannel(3);
}

// InSequence applies to all the expectations made while it is in scope, so a Release out of turn
// fails as well as a missing one.
TEST_F(VoEWrapImplTest, DestructorReleasesEveryInterfaceInOrder) {
  testing::InSequence order;
  EXPECT_CALL(base_, Release());
  EXPECT_CALL(hardware_, Release());
  EXPECT_CALL(volume_, Release());
  EXPECT_CALL(processing_, Release());
  EXPECT_CALL(rtp_, Release());
  EXPECT_CALL(dtmf_, Release());
  EXPECT_CALL(external_media_, Release());
  EXPECT_CALL(codec_, Release());
  EXPECT_CALL(call_report_, Release());
  // The returned wrapper is not kept, so its destructor runs at the end of this statement, while
  // the mocks are still alive.
  MakeWrap();
}

} // namespace
} // namespace voip
