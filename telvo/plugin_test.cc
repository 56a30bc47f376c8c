// The plugin in process, on the host's own interfaces (tools/pepper_host), with a GMock engine
// whose windows go to the real render module and 3D render view: engine events, the command
// table's calls into the engine, and views added, drawn, resized, removed and destroyed across
// the main and drawing threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "telvo/plugin_fixture.h"
#include "telvo/random_lifetimes_fixture.h"
#include "telvo/test_render_windows.h"
#include "telvo/view_handle.h"
#include "telvo/voip_wrapper.h"

// Drives the plugin as a page and its host would, and checks what comes out on three sides: the
// calls a mocked engine gets, the payloads sent back to the page, and the pictures and windows of
// the real render module. Most tests start a main instance, set expectations on engine_, then send
// a command and read the answer with TakePayloads, so an expectation has to stand before the
// message that triggers it. The mock passes window calls on to renderer_, whose window count is
// compared with the views the page was told of. Drawing runs on another thread, so its results are
// awaited with RunUntil rather than read at once. DrawLoopOf dereferences the view's drawLoop,
// which must therefore be set when it is called.
inline pp::MessageLoop DrawLoopOf(ViewHandle *view) { return *view->drawLoop; }

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::StrEq;

// Gives the suite its own name and adds nothing to the fixture. GoogleTest builds a new fixture
// object for each test, so engine counts, payloads and windows do not carry over from one test to
// the next.
class PluginTest : public PluginFixture {};

// An expectation without Times allows exactly one call, so a second main instance that set the
// engine up again would fail here even before the count of created engines is compared.
TEST_F(PluginTest, MainInstanceSetsTheEngineUpOnce) {
  {
    // InSequence orders the expectations created while it is in scope. The block can close before
    // StartMain: the order stays in force for the calls made later.
    InSequence order;
    EXPECT_CALL(engine_, Init(_, _)).WillOnce(Return(true));
    EXPECT_CALL(engine_, StartServiceThread());
    EXPECT_CALL(engine_, SetSoundMgrFlag());
    EXPECT_CALL(engine_, DisableCameraAutoStop());
    EXPECT_CALL(engine_, DisableAllocRequest());
    EXPECT_CALL(engine_, EnableOutgoingAudio(true));
  }
  StartMain();
  Create(3, 100, 100);
  // The second main instance names a different path, so a second reading of voip_path would show
  // in path_ even if no second engine were made.
  Post(3, R"({"instance_type":"main","voip_path":"/other"})");
  EXPECT_EQ(1, engines_created_);
  EXPECT_EQ("/data/path", path_);
}

// A failed Init skips the rest of the set-up, but the engine object stays the target of commands:
// the stop sent afterwards must still arrive as CallStopAll.
TEST_F(PluginTest, EngineWhoseInitFailedStillTakesCommands) {
  EXPECT_CALL(engine_, Init(_, _)).WillOnce(Return(false));
  EXPECT_CALL(engine_, StartServiceThread()).Times(0);
  EXPECT_CALL(engine_, CallStopAll());
  StartMain();
  Send(0, 1, {{"command", "voip_callStop"}});
}

TEST_F(PluginTest, CommandsWithoutAnEngineFailWithoutCallingOne) {
  // Has to be cleared before StartMain, because the first main instance is what brings the engine
  // into being.
  give_engine_ = false;
  StartMain();
  ::testing::internal::CaptureStderr();
  // All seven go out as calls (first argument 1), so each owes the page an answer. The device type
  // goes with every command so that the enumerating ones are not short of a field and only the
  // missing engine can stop them.
  for (const char *command : {"voip_callStop", "voip_muteMic", "voip_enumDevices",
                              "voip_mainWindowAdd", "call_start", "call_stop", "enum_devices"}) {
    Send(1, 2, {{"command", command}, {"device_type", "audio_playback"}});
  }
  // Ends the capture that was started before the loop; it comes before the checks so that their
  // own messages are printed normally.
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, errors.find("command voip_callStop failed: no engine")) << errors;
  EXPECT_NE(std::string::npos, errors.find("command call_start failed: no engine")) << errors;
  // Each call still gets its one answer, which says why nothing ran.
  EXPECT_EQ(std::vector<nlohmann::json>(7, {{"error", "no engine"}}), TakePayloads());
}

// Fires the engine's callbacks one at a time and compares the whole JSON payload, so an extra,
// missing or differently typed field fails the case. Callbacks the page has no use for are listed
// too, with a null event.
TEST_F(PluginTest, EngineCallbacksBecomePageEvents) {
  StartMain();
  // Both pointers are dereferenced inside the table's lambdas, so the test has to stop here if
  // starting the main instance did not fill them.
  ASSERT_TRUE(observer_ && connection_);
  struct Case {
    std::function<void()> callback;
    nlohmann::json event; // null: no event
  };
  // The bytes ff and fe cannot occur in UTF-8, and nlohmann::json by default throws when asked to
  // dump such a string. Text from the engine therefore has to be repaired before it is put into a
  // message.
  const std::string bad_utf8 = "sig\xff\xfe";
  // The values show conversions that would lose something: 0.5 is exact as a float and so compares
  // equal as a double, 4000000000 does not fit a signed 32-bit integer, and flags are expected as
  // the numbers 1 and 0, which JSON comparison keeps apart from true and false.
  const Case cases[] = {
      {[&] { observer_->DeviceListChanged(voip2::VideoCapturing); },
       {{"command", "device_list_changed"}, {"device_type", 2}}},
      {[&] { observer_->DeviceStatusChanged(voip2::AudioPlayback, "spk", voip2::DeviceStatus(3)); },
       {{"command", "device_status_changed"},
        {"device_type", 1},
        {"uid", "spk"},
        {"device_status", 3}}},
      {[&] { observer_->AudioDeviceVolumeChanged(voip2::AudioRecording, 0.5f); },
       {{"command", "audio_device_volume_changed"}, {"device_type", 0}, {"volume", 0.5}}},
      {[&] { observer_->AudioDeviceMuteChanged(voip2::AudioRecording, true); },
       {{"command", "audio_device_mute_changed"}, {"device_type", 0}, {"mute", 1}}},
      {[&] { observer_->AudioDeviceMuteChanged(voip2::AudioRecording, false); },
       {{"command", "audio_device_mute_changed"}, {"device_type", 0}, {"mute", 0}}},
      {[&] { observer_->AudioDeviceSpeakerphoneChanged(true); },
       {{"command", "audio_device_speakerphone_changed"}, {"speakerphone_on", 1}}},
      {[&] { observer_->VideoDeviceCapabilityChanged("cam", voip2::VideoDeviceCapability()); },
       {{"command", "video_device_capability_changed"}, {"uid", "cam"}}},
      {[&] { observer_->MissedCall("me", "peer", "00ff", 4000000000u); },
       {{"command", "missed_call"},
        {"account_uid", "me"},
        {"user_id", "peer"},
        {"call_id", "00ff"},
        {"timestamp", 4000000000u}}},
      {[&] { observer_->SessionEvent("me", "peer", "00ff", voip2::SessionEvent(5)); },
       {{"command", "voip_sessionEvent"},
        {"account_uid", "me"},
        {"user_id", "peer"},
        {"session_event", 5}}},
      {[&] { connection_->SendVoipMsg("me", voip2::kOutgoingNative, "{}", 2, 4294967295u); },
       {{"command", "voip_data"},
        {"from", "me"},
        {"data", "{}"},
        {"msg_idx", 4294967295u},
        {"voipOutgoingMsg", 30}}},
      {[&] { connection_->SendVoipMsg("me", voip2::kOutgoingNative, nullptr, 0, 1); },
       {{"command", "voip_data"},
        {"from", "me"},
        {"data", ""},
        {"msg_idx", 1},
        {"voipOutgoingMsg", 30}}},
      {[&] {
         // Each bad byte becomes one replacement character of three bytes, ef bf bd: the 5 bytes
         // that go in come out as 3 + 2 * 3 = 9.
         connection_->SendVoipMsg("me", voip2::kOutgoingNative, bad_utf8.data(),
                                  static_cast<unsigned>(bad_utf8.size()), 2);
       },
       {{"command", "voip_data"},
        {"from", "me"},
        {"data", "sig\xef\xbf\xbd\xef\xbf\xbd"},
        {"msg_idx", 2},
        {"voipOutgoingMsg", 30}}},
      {[&] { observer_->RenderMouseTap("peer", nullptr, voip2::MouseTap(), voip2::ViewArea()); },
       nullptr},
      {[&] { observer_->ButtonPressed("peer", nullptr, voip::ButtonType()); }, nullptr},
      {[&] { observer_->FrameSizeChanged(nullptr, 1.5f); }, nullptr},
      {[&] { observer_->VideoStreamChanged("peer", nullptr, true); }, nullptr},
      {[&] { observer_->InterruptByGsmCall(true); }, nullptr},
      {[&] { observer_->MinimalBandwidthMode_StateChanged(true); }, nullptr},
      {[&] { observer_->CameraPicture(nullptr, 0, 0, 0); }, nullptr},
      {[&] {
         // Binary data cannot travel in JSON text as it is, so it goes as base64: three bytes give
         // four characters and need no padding.
         const unsigned char piece[] = {'a', 'b', 'c'};
         observer_->SnapRecordingStatusChanged("s1", voip2::SnapRecordingStatus(1), 8, 3, piece, 3);
       },
       {{"command", "voip_snapStatus"},
        {"id", "s1"},
        {"status", 1},
        {"value_a", 8},
        {"value_b", 3},
        {"data", "YWJj"}}},
      {[&] {
         // With no bytes to carry, the event has no data field at all. This differs from voip_data
         // above, where a null pointer still gives an empty string.
         observer_->SnapRecordingStatusChanged("s1", voip2::SnapRecordingStatus(2), 320, 240,
                                               nullptr, 0);
       },
       {{"command", "voip_snapStatus"},
        {"id", "s1"},
        {"status", 2},
        {"value_a", 320},
        {"value_b", 240}}},
      {[&] { observer_->SnapPicture(nullptr, 0, 0, 0); }, nullptr},
      {[&] { observer_->MaskValue(3); }, nullptr},
  };
  // Discards what starting up has posted so far, so that the first case sees only its own event.
  TakePayloads();
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    cases[i].callback();
    const std::vector<nlohmann::json> payloads = TakePayloads();
    if (cases[i].event.is_null()) {
      EXPECT_TRUE(payloads.empty()) << "case " << i;
    } else {
      // Must be an ASSERT, since the next line reads payloads[0].
      ASSERT_EQ(1u, payloads.size()) << "case " << i;
      EXPECT_EQ(cases[i].event, payloads[0]) << "case " << i;
    }
  }
}

// Each case pairs a command with a function that sets the expectations for it. A case either names
// the exact arguments the engine must get or forbids the call with Times(0).
TEST_F(PluginTest, PageCommandsReachTheEngineWithTheirFieldsRead) {
  StartMain();
  struct Case {
    nlohmann::json command;
    std::function<void()> expect;
  };
  const Case cases[] = {
      {{{"command", "voip_callStart"}, {"video", true}, {"id", "bob"}},
       [&] {
         // The video direction has to be set before the call starts, hence the sequence.
         InSequence order;
         EXPECT_CALL(engine_, EnableOutgoingVideo(true));
         EXPECT_CALL(engine_, CallStart(StrEq("bob"), _, _));
       }},
      {{{"command", "voip_callAccept"}, {"id", "bob"}},
       [&] {
         // The command has no video field: a missing flag counts as false and is still passed on,
         // unlike a flag of the wrong type, which stops the command.
         InSequence order;
         EXPECT_CALL(engine_, EnableOutgoingVideo(false));
         EXPECT_CALL(engine_, CallAccept(StrEq("bob")));
       }},
      // Fields of the wrong type, empty ids and ids cut by a NUL run nothing.
      {{{"command", "voip_callStart"}, {"video", 1}, {"id", "bob"}},
       [&] {
         // The number 1 is not accepted as a boolean, and the valid id does not save the command.
         EXPECT_CALL(engine_, EnableOutgoingVideo(_)).Times(0);
         EXPECT_CALL(engine_, CallStart(_, _, _)).Times(0);
       }},
      {{{"command", "voip_callAccept"}, {"video", true}, {"id", 4.5}},
       [&] {
         // Here the flag is valid and the id is not. EnableOutgoingVideo must stay uncalled as
         // well, which means every field is checked before the first call into the engine, so a
         // bad command leaves nothing half done.
         EXPECT_CALL(engine_, EnableOutgoingVideo(_)).Times(0);
         EXPECT_CALL(engine_, CallAccept(_)).Times(0);
       }},
      {{{"command", "voip_callStart"}, {"id", ""}},
       [&] { EXPECT_CALL(engine_, CallStart(_, _, _)).Times(0); }},
      {{{"command", "voip_setAccount"}, {"id", std::string("a\0b@x", 5)}},
       [&] { EXPECT_CALL(engine_, SetAccount(_, _)).Times(0); }},
      {{{"command", "voip_setAccount"}, {"id", nullptr}},
       [&] { EXPECT_CALL(engine_, SetAccount(_, _)).Times(0); }},
      {{{"command", "voip_setDevice"}, {"device_type", "audio_playback"}, {"uid", true}},
       [&] { EXPECT_CALL(engine_, SetDevice(_, _)).Times(0); }},
      {{{"command", "voip_callDecline"}, {"id", "p"}, {"busy", true}},
       [&] { EXPECT_CALL(engine_, CallDecline(StrEq("p"), true)); }},
      {{{"command", "voip_setAccount"}, {"id", "me@x"}},
       [&] { EXPECT_CALL(engine_, SetAccount(StrEq("me@x"), voip2::kAccountNative)); }},
      {{{"command", "voip_data"}, {"data", "{\"a\":1}"}},
       [&] { EXPECT_CALL(engine_, ReadVoipMsg(voip2::kIncomingNative, _, 7, nullptr)); }},
      {{{"command", "voip_setSound"}, {"sound_event", 3.9}, {"filename", "ring.wav"}},
       [&] {
         // A fractional number is cut towards zero, not rounded: 3.9 gives event 3. The next case
         // leaves the field out and gets event 0.
         EXPECT_CALL(engine_, SetSound(voip2::SoundEvent(3), StrEq("ring.wav"), nullptr, 0));
       }},
      {{{"command", "voip_setSound"}, {"filename", "x.wav"}},
       [&] { EXPECT_CALL(engine_, SetSound(voip2::SoundEvent(0), StrEq("x.wav"), nullptr, 0)); }},
      {{{"command", "voip_setDevice"}, {"device_type", "video_capturing"}, {"uid", "cam"}},
       [&] { EXPECT_CALL(engine_, SetDevice(voip2::VideoCapturing, StrEq("cam"))); }},
      {{{"command", "voip_setDevice"}, {"device_type", "speaker"}, {"uid", "cam"}},
       [&] { EXPECT_CALL(engine_, SetDevice(_, _)).Times(0); }},
      {{{"command", "voip_setDevice"},
        {"device_type", "audio_playback"},
        {"uid", std::string(512, 'u')}},
       [&] { EXPECT_CALL(engine_, SetDevice(_, _)).Times(0); }},
      {{{"command", "voip_enableRtpDump"}, {"enable", "true"}},
       [&] { EXPECT_CALL(engine_, EnableRtpDump(_)).Times(0); }},
      {{{"command", "voip_enableRtpDump"}}, [&] { EXPECT_CALL(engine_, EnableRtpDump(false)); }},
      {{{"command", "voip_enableOutgoingAudio"}, {"enable", false}},
       [&] { EXPECT_CALL(engine_, EnableOutgoingAudio(false)); }},
      {{{"command", "voip_muteMic"}, {"mute", true}},
       [&] {
         EXPECT_CALL(engine_, SetDeviceMute(voip2::AudioRecording, true));
         EXPECT_CALL(engine_, GetDeviceMute(_)).Times(0); // kind 0: no answer
       }},
      {{{"command", "voip_isMicMuted"}}, [&] { EXPECT_CALL(engine_, GetDeviceMute(_)).Times(0); }},
      {{{"command", "voip_snapStart"},
        {"id", "s1"},
        {"thumbnail", true},
        {"mode", 2},
        {"duration", 5}},
       [&] { EXPECT_CALL(engine_, SnapStart(StrEq("s1"), true, voip::VoipSnapMode(2), 5)); }},
      {{{"command", "voip_snapStart"}, {"id", "s1"}},
       [&] { EXPECT_CALL(engine_, SnapStart(StrEq("s1"), false, voip::VoipSnapMode(0), 0)); }},
      // A quality mode the writer does not have, or no id, starts nothing.
      {{{"command", "voip_snapStart"}, {"id", "s1"}, {"mode", 3}},
       [&] { EXPECT_CALL(engine_, SnapStart(_, _, _, _)).Times(0); }},
      {{{"command", "voip_snapStart"}, {"mode", 1}},
       [&] { EXPECT_CALL(engine_, SnapStart(_, _, _, _)).Times(0); }},
      {{{"command", "voip_snapStop"}}, [&] { EXPECT_CALL(engine_, SnapStop(StrEq(""), false)); }},
      {{{"command", "voip_snapStop"}, {"id", "s1"}, {"cancel", true}},
       [&] { EXPECT_CALL(engine_, SnapStop(StrEq("s1"), true)); }},
  };
  // The mock is verified and cleared after each case, so an expected call that never came is
  // reported under that case's trace and no expectation reaches the next case.
  for (const Case &test : cases) {
    // Cut to 80 characters because one command carries a uid of 512 characters.
    SCOPED_TRACE(test.command.dump().substr(0, 80));
    test.expect();
    Send(0, 3, test.command);
    ::testing::Mock::VerifyAndClearExpectations(&engine_);
  }
  // All the commands went out with kind 0, so none may be answered, including those that were
  // refused.
  EXPECT_TRUE(TakePayloads().empty());
}

// Of the three devices counted, the one the engine cannot describe is left out, so the answer has
// two entries and the page cannot take an entry's position for the engine's index.
TEST_F(PluginTest, DeviceListsAreAnsweredWithTerminatedTexts) {
  StartMain();
  EXPECT_CALL(engine_, GetDeviceCount(voip2::VideoCapturing)).WillOnce(Return(3));
  EXPECT_CALL(engine_, GetDevice(voip2::VideoCapturing, 0, _, _))
      .WillOnce(Invoke([](voip2::DeviceType, unsigned, char *name, char *uid) {
        // Fills the buffer to its last byte. The expected name has 511 characters, so the plugin
        // must end the text itself at the last byte instead of reading past the buffer.
        std::memset(name, 'n', voip2::kMaxDeviceNameSize); // no terminator at all
        std::strcpy(uid, "cam0");
        return true;
      }));
  // Index 1 fails and must not end the listing: index 2 is still expected to be asked for.
  EXPECT_CALL(engine_, GetDevice(voip2::VideoCapturing, 1, _, _)).WillOnce(Return(false));
  EXPECT_CALL(engine_, GetDevice(voip2::VideoCapturing, 2, _, _))
      .WillOnce(Invoke([](voip2::DeviceType, unsigned, char *name, char *uid) {
        std::strcpy(name, "Screen");
        std::strcpy(uid, "desk");
        return true;
      }));
  // A device whose video type is unknown stays in the list, only without a type field.
  EXPECT_CALL(engine_, GetVideoDeviceType(StrEq("cam0"), _)).WillOnce(Return(false));
  EXPECT_CALL(engine_, GetVideoDeviceType(StrEq("desk"), _))
      .WillOnce(DoAll(::testing::SetArgPointee<1>(voip::kVideoCaptureDesktop), Return(true)));
  Send(1, 4, {{"command", "voip_enumDevices"}, {"device_type", "video_capturing"}});
  const nlohmann::json expected =
      nlohmann::json::array({{{"name", std::string(511, 'n')}, {"uid", "cam0"}},
                             {{"name", "Screen"}, {"uid", "desk"}, {"type", "desktop"}}});
  EXPECT_EQ(std::vector<nlohmann::json>(1, expected), TakePayloads());
}

// The first argument of Send is the kind of message: 1 is a call, which gets one answer, and 0 a
// plain command, which gets none. Three of the five messages here are answered.
TEST_F(PluginTest, CallsAskingForDataAreAnsweredOnlyAsCalls) {
  StartMain();
  EXPECT_CALL(engine_, GetSAS(StrEq("peer"), _))
      .WillOnce(Invoke([](const char *, char *sas) {
        std::strcpy(sas, "ab12");
        return true;
      }))
      .WillOnce(Return(false));
  EXPECT_CALL(engine_, SetDeviceMute(voip2::AudioRecording, true));
  EXPECT_CALL(engine_, GetDeviceMute(voip2::AudioRecording)).WillOnce(Return(true));
  Send(1, 5, {{"command", "voip_getSAS"}, {"id", "peer"}});
  Send(1, 6, {{"command", "voip_getSAS"}, {"id", "peer"}});
  // GetSAS has two WillOnce actions, so it may be called just twice. This third request, sent as a
  // plain command, must not reach the engine, since nobody would get the result.
  Send(0, 7, {{"command", "voip_getSAS"}, {"id", "peer"}});
  // Sent as a call, muting also reads the state back through GetDeviceMute, so the answer is what
  // the engine reports and not merely an echo of the request.
  Send(1, 8, {{"command", "voip_muteMic"}, {"mute", true}});
  Send(0, 9, {{"command", "reply_something"}});
  const std::vector<nlohmann::json> expected = {
      {{"sas", "ab12"}},
      {{"error", "no short authentication string for the peer"}},
      {{"muted", true}}};
  EXPECT_EQ(expected, TakePayloads());
}

TEST_F(PluginTest, CallStartSelectsTheFirstDevicesAndAddsTheViews) {
  StartMain();
  // With no camera the call still goes ahead: no capturing device is selected, while the
  // microphone and the speaker are taken from index 0 of their lists.
  EXPECT_CALL(engine_, GetDevice(voip2::VideoCapturing, 0, _, _)).WillOnce(Return(false));
  EXPECT_CALL(engine_, GetDevice(voip2::AudioRecording, 0, _, _))
      .WillOnce(Invoke([](voip2::DeviceType, unsigned, char *, char *uid) {
        std::strcpy(uid, "mic");
        return true;
      }));
  EXPECT_CALL(engine_, GetDevice(voip2::AudioPlayback, 0, _, _))
      .WillOnce(Invoke([](voip2::DeviceType, unsigned, char *, char *uid) {
        std::strcpy(uid, "spk");
        return true;
      }));
  EXPECT_CALL(engine_, SetDevice(voip2::AudioRecording, StrEq("mic")));
  EXPECT_CALL(engine_, SetDevice(voip2::AudioPlayback, StrEq("spk")));
  EXPECT_CALL(engine_, SetDevice(voip2::VideoCapturing, _)).Times(0);
  // The command carries no id, so the peer expected here is one the plugin supplies itself.
  EXPECT_CALL(engine_, CallStart(StrEq("@Lumo"), _, _));
  // Only the main instance exists, so one view is added. WillOnce would fail a second WindowAdd.
  EXPECT_CALL(engine_, WindowAdd(_, _)).WillOnce(Invoke(&renderer_, &TestRenderWindows::Add));
  Send(0, 2, {{"command", "call_start"}});
  EXPECT_EQ(1u, renderer_.Windows());
}

// The main loop's wait answers the look at its condition that ended it: a state another thread
// passes through may be gone by a second look.
TEST_F(PluginTest, MainLoopWaitAnswersTheLookThatEndedIt) {
  // The condition holds on the first look only: a second look would raise looks to 2 and turn the
  // answer to false, so the result and the count both show a repeated look.
  int looks = 0;
  EXPECT_TRUE(RunUntil([&] { return ++looks == 1; }, 0));
  EXPECT_EQ(1, looks);
}

TEST_F(PluginTest, ViewIsAddedDrawnAndRemovedThroughTheDrawingThread) {
  StartMain();
  // Invoke forwards the mock's call to the real render module, so a window is really drawn;
  // WillOnce also catches the repeated add if it got through to the engine.
  EXPECT_CALL(engine_, WindowAdd(_, _)).WillOnce(Invoke(&renderer_, &TestRenderWindows::Add));
  Send(0, 2, {{"command", "voip_mainWindowAdd"}});
  Send(0, 2, {{"command", "voip_mainWindowAdd"}}); // already added: neither counted nor passed on
  // The main window leaves the user's own picture out. The secondary window is the opposite case,
  // with self_view_only set, as the test of destroyed instances checks.
  EXPECT_EQ(1, renderer_.last_settings.no_self_view);
  EXPECT_EQ(0, renderer_.last_settings.self_view_only);
  EXPECT_EQ(1, renderer_.last_settings.themes[0].hide_self_view);
  EXPECT_TRUE(ShowsUprightAt(320, 240));

  // A resize with a view goes through the drawing thread, which then draws at the new size.
  ChangeView(kMainId, 400, 300);
  EXPECT_TRUE(ShowsUprightAt(400, 300));
  // Received only looks and takes nothing, which is why the full list compared further down still
  // contains this event.
  EXPECT_TRUE(Received("voip_resizeDone"));

  EXPECT_CALL(engine_, WindowRemove(_)).WillOnce(Invoke(&renderer_, &TestRenderWindows::Remove));
  Send(0, 3, {{"command", "voip_mainWindowRemove"}});
  Send(0, 4, {{"command", "voip_mainWindowRemove"}}); // during the removal: no second event
  // The removal ends later than the command that asks for it, because the drawing side has to let
  // go of the window first; the window count is meaningful only after the event.
  ASSERT_TRUE(RunUntil([&] { return Received("voip_viewRemoved"); }));
  EXPECT_EQ(0u, renderer_.Windows());
  EXPECT_EQ(0, renderer_.stops_failed);
  const std::vector<nlohmann::json> expected = {
      {{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}},
      {{"command", "voip_resizeDone"}, {"type", 1}},
      {{"command", "voip_viewRemoved"}, {"type", 1}, {"views", 0}}};
  EXPECT_EQ(expected, TakePayloads());

  // The view can come back with a new drawing loop.
  ::testing::Mock::VerifyAndClearExpectations(&engine_);
  // The earlier expectation has been used up and cleared, so the return of the view needs one of
  // its own.
  EXPECT_CALL(engine_, WindowAdd(_, _)).WillOnce(Invoke(&renderer_, &TestRenderWindows::Add));
  Send(0, 5, {{"command", "voip_mainWindowAdd"}});
  EXPECT_EQ(1u, renderer_.Windows());
  const std::vector<nlohmann::json> added_again = {
      {{"command", "voip_viewAdded"}, {"type", 1}, {"views", 1}}};
  EXPECT_EQ(added_again, TakePayloads());
  // The picture count from before the wait is kept so that pictures shown before this point cannot
  // satisfy it: at least one more has to arrive, and upright.
  const int presented_before_return = browser_.presenter().Presented(kMainId);
  EXPECT_TRUE(RunUntil([&] {
    return browser_.presenter().Presented(kMainId) > presented_before_return &&
           ShowsUpright(kMainId);
  }));
}

// Losing the context loses the picture with it, so one picture is due again at the unchanged size
// of 400x300. The step after it does nothing and expects nothing, which shows that the new context
// does not cause repeated drawing.
TEST_F(PluginTest, OnlyChangesAreDrawnAndShown) {
  ExpectOnlyChangesToBeDrawnAndShown({
      {"the context lost",
       [&] {
         // Losing the context in the host and telling the plugin are separate steps, and the
         // notice goes through the interface the plugin itself exports. A failed ASSERT leaves
         // only this lambda, not the test.
         ASSERT_TRUE(browser_.LoseContext(kMainId));
         static_cast<const PPP_Graphics3D_1_0 *>(PPP_GetInterface(PPP_GRAPHICS_3D_INTERFACE_1_0))
             ->Graphics3DContextLost(kMainId);
       },
       1, 400, 300},
      {"nothing in the new context", [] {}, 0, 400, 300},
  });
}

TEST_F(PluginTest, UnusableViewSizesRecoverAtTheNextViewChange) {
  StartMain();
  Send(0, 2, {{"command", "voip_mainWindowAdd"}});
  ExpectUnusableViewSizesToRecover();
}

TEST_F(PluginTest, RemovalWhileAPictureIsOnItsWayStillBlanksThePage) {
  StartMain();
  Send(0, 2, {{"command", "voip_mainWindowAdd"}});
  // The view must already be drawing at its first size, or there would be no picture under way for
  // the removal to overtake.
  ASSERT_TRUE(ShowsUprightAt(320, 240));
  ExpectRemovalToBlankThePageBehindAPictureOnItsWay();
}

// Views of both instances added and removed in a random order, repeats included: each add or
// removal that changes something is told once, with the number of views that exist.
TEST_F(PluginTest, ViewCountFollowsAnySequenceOfAddsAndRemovals) {
  StartMain();
  Create(kSecondaryId, 200, 100);
  Post(kSecondaryId, R"({"instance_type":"secondary"})");
  // ON_CALL sets behaviour without limiting the number of calls, which depends on the random
  // sequence.
  ON_CALL(engine_, WindowAdd(_, _)).WillByDefault(Invoke(&renderer_, &TestRenderWindows::Add));
  ON_CALL(engine_, WindowRemove(_)).WillByDefault(Invoke(&renderer_, &TestRenderWindows::Remove));
  // The seed is fixed and the output of mt19937 is laid down by the standard, so the same 40 steps
  // come on every platform.
  std::mt19937 random(36);
  bool added[3] = {false, false, false}; // by view type: 1 main, 2 secondary
  for (int step = 0; step < 40; ++step) {
    const int type = 1 + static_cast<int>(random() % 2);
    const bool add = random() % 2 == 0;
    const std::string name = type == 1 ? "main" : "secondary";
    SCOPED_TRACE("step " + std::to_string(step) + ": " + (add ? "add " : "remove ") + name);
    Send(0, step + 10, {{"command", "voip_" + name + (add ? "WindowAdd" : "WindowRemove")}});
    // Only a difference from the recorded state counts: removing a view that is not there, or
    // adding one twice, changes nothing and waits for no event.
    const bool changes = add != added[type];
    added[type] = add;
    std::vector<nlohmann::json> events;
    const std::string expected_event = add ? "voip_viewAdded" : "voip_viewRemoved";
    if (changes) {
      // The condition itself takes the payloads, and what is taken is gone from the queue, so they
      // are collected in events for the checks after the wait.
      ASSERT_TRUE(RunUntil([&] {
        for (nlohmann::json &payload : TakePayloads())
          events.push_back(std::move(payload));
        return !events.empty();
      }));
    }
    // Keeps only events that carry a view count; other events, such as a finished resize, are not
    // part of what is counted here.
    events.erase(
        std::remove_if(events.begin(), events.end(),
                       [](const nlohmann::json &event) { return !event.contains("views"); }),
        events.end());
    // The flags add up as 0 or 1: with both views added the event must say 2, and after one
    // removal 1. The render module must hold the same number of windows.
    const int views = added[1] + added[2];
    ASSERT_EQ(changes ? 1u : 0u, events.size());
    if (changes) {
      EXPECT_EQ(nlohmann::json({{"command", expected_event}, {"type", type}, {"views", views}}),
                events[0]);
    }
    EXPECT_EQ(static_cast<size_t>(views), renderer_.Windows());
  }
}

TEST_F(PluginTest, ResizeWithoutAViewIsDoneAtOnce) {
  StartMain();
  // A size with a zero side is no size to report: no event follows. The usable size after it is
  // answered without waiting, since no drawing thread is involved.
  ChangeView(kMainId, 0, 200);
  EXPECT_TRUE(TakePayloads().empty());
  ChangeView(kMainId, 400, 300);
  const std::vector<nlohmann::json> expected = {{{"command", "voip_resizeDone"}, {"type", 1}}};
  EXPECT_EQ(expected, TakePayloads());
}

TEST_F(PluginTest, InstanceDestroyedWithItsViewAddedHasTheWindowRemovedFirst) {
  StartMain();
  Create(kSecondaryId, 200, 100);
  Post(kSecondaryId, R"({"instance_type":"secondary"})");
  Send(0, 2, {{"command", "voip_secondaryWindowAdd"}});
  EXPECT_EQ(1, renderer_.last_settings.self_view_only);
  EXPECT_EQ(1, renderer_.last_settings.themes[0].layout_type);
  // The drawing side needs the view's context until it is stopped.
  bool context_present_at_removal = false;
  // Stands in for the renderer's removal and first looks at the handle, since only at that moment
  // can it be seen whether the context is still there.
  auto remove = [&](void *window) {
    context_present_at_removal = static_cast<ViewHandle *>(window)->context != nullptr;
    renderer_.Remove(window);
  };
  // The secondary instance goes first because the main one takes the engine with it, after which
  // no view could be drawn.
  for (PP_Instance id : {kSecondaryId, kMainId}) {
    SCOPED_TRACE(id == kMainId ? "main, whose engine goes with it" : "secondary");
    if (id == kMainId) {
      EXPECT_CALL(engine_, WindowAdd(_, _)).WillOnce(Invoke(&renderer_, &TestRenderWindows::Add));
      Send(0, 3, {{"command", "voip_mainWindowAdd"}});
    }
    // Waits until the view has shown more than one picture, so that the instance is destroyed
    // while its drawing is under way.
    ASSERT_TRUE(RunUntil([&] { return browser_.presenter().Presented(id) > 1; }));
    // Cleared for each round, or the true left by the secondary instance would let the main one
    // pass unchecked.
    context_present_at_removal = false;
    EXPECT_CALL(engine_, WindowRemove(_)).WillOnce(Invoke(remove));
    // The checks follow without a wait: the window has to be gone by the time Destroy returns.
    Destroy(id);
    EXPECT_EQ(0u, renderer_.Windows());
    EXPECT_TRUE(context_present_at_removal);
    EXPECT_EQ(0, renderer_.stops_failed);
    ::testing::Mock::VerifyAndClearExpectations(&engine_);
  }
}

// The instance may go at any point of its view's removal: the removal's steps still to come do
// nothing, and its callbacks are freed (the sanitizers see one leaked or run late).
TEST_F(PluginTest, InstanceDestroyedDuringItsViewsRemovalDropsTheWindowOnce) {
  StartMain();
  for (bool stuck : {true, false}) {
    SCOPED_TRACE(stuck ? "drawing side waiting" : "main thread's step pending");
    DestroySecondaryDuringItsRemoval<ViewHandle>(stuck);
    EXPECT_EQ(0u, renderer_.Windows());
    EXPECT_EQ(0, renderer_.stops_failed);
  }
}

TEST_F(PluginTest, LostContextIsRebuiltOnTheMainThread) {
  StartMain();
  // Kept to tell the new context from the lost one; a nonzero binding alone could still be the old
  // context.
  const PP_Resource first = browser_.BoundContext(kMainId);
  ASSERT_NE(0, first);
  ASSERT_TRUE(browser_.LoseContext(kMainId));
  static_cast<const PPP_Graphics3D_1_0 *>(PPP_GetInterface(PPP_GRAPHICS_3D_INTERFACE_1_0))
      ->Graphics3DContextLost(kMainId);
  // The new context is not there when the notice returns but comes as the main loop runs. Zero is
  // ruled out too, as no context may be bound in between.
  ASSERT_TRUE(RunUntil([&] {
    const PP_Resource bound = browser_.BoundContext(kMainId);
    return bound != 0 && bound != first;
  }));
  Send(1, 2, {{"command", "voip_isGLAvailable"}});
  const std::vector<nlohmann::json> expected = {{{"available", true}}};
  EXPECT_EQ(expected, TakePayloads());
}

// The host loses the views' contexts again and again, each time just after a picture was shown,
// when the drawing side is at its next frame: the loss waits for a draw in progress, and every
// view goes on handing frames to the page from its new context.
TEST_F(PluginTest, ContextsLostAgainAndAgainWhileTheViewsDraw) {
  // ThreadSanitizer keeps as taken a lock that Mesa's JIT takes for each new context, and stops
  // at 64 of them on one thread: fewer rounds there.
#if defined(__SANITIZE_THREAD__)
  constexpr int kRounds = 12;
#else
  // Two views for 60 rounds make 120 new contexts, well past the 64 named above, while 12 rounds
  // make 24.
  constexpr int kRounds = 60;
#endif
  StartMain();
  Create(kSecondaryId, 200, 100);
  Post(kSecondaryId, R"({"instance_type":"secondary"})");
  Send(0, 2, {{"command", "voip_mainWindowAdd"}});
  Send(0, 3, {{"command", "voip_secondaryWindowAdd"}});
  // Both views must have windows, since every round below waits for pictures from each of them.
  ASSERT_EQ(2u, renderer_.Windows());
  const auto *client =
      static_cast<const PPP_Graphics3D_1_0 *>(PPP_GetInterface(PPP_GRAPHICS_3D_INTERFACE_1_0));
  for (int round = 0; round < kRounds; ++round) {
    for (PP_Instance id : {kMainId, kSecondaryId}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", instance " + std::to_string(id));
      const PP_Resource lost = browser_.BoundContext(id);
      // Read before the wait and used twice. With 10 pictures shown, the first wait needs an 11th
      // and the one after the loss a 12th, so the single picture awaited before the loss cannot
      // satisfy both.
      const int shown = browser_.presenter().Presented(id);
      ASSERT_TRUE(RunUntil([&] { return browser_.presenter().Presented(id) > shown; }));
      ASSERT_TRUE(browser_.LoseContext(id));
      client->Graphics3DContextLost(id);
      ASSERT_TRUE(RunUntil([&] {
        const PP_Resource bound = browser_.BoundContext(id);
        return bound != 0 && bound != lost && browser_.presenter().Presented(id) > shown + 1;
      }));
    }
  }
  Send(0, 4, {{"command", "voip_mainWindowRemove"}});
  Send(0, 5, {{"command", "voip_secondaryWindowRemove"}});
  // Each view reports its own removal, and the windows are counted only once both reports are in.
  EXPECT_TRUE(RunUntil([&] { return TimesReceived("voip_viewRemoved") == 2; }));
  EXPECT_EQ(0u, renderer_.Windows());
  EXPECT_EQ(0, renderer_.stops_failed);
}

// Instances, views and contexts of the 3D build living and going in random orders, one seed a
// case: the plugin keeps to the model of random_lifetimes_fixture.h at every step.
class PluginLifetimeTest : public RandomLifetimes,
                           public ::testing::WithParamInterface<uint32_t> {};

// Runs up to 100 steps and stops at the first that departs from the model, since the steps after
// it would be judged against a state that no longer matches. The trace names the seed and the
// step, and the same seed repeats the same choices.
TEST_P(PluginLifetimeTest, KeepsToTheModel) { RunRandomLifetimes(GetParam(), 100); }

// Range leaves out its end, so the seeds are 1 to 8, each a test case of its own with a fresh
// fixture.
INSTANTIATE_TEST_SUITE_P(Seeds, PluginLifetimeTest, ::testing::Range(1u, 9u));

} // namespace
