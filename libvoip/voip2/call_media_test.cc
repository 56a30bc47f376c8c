// The media of a call session: each session's media channel (the masks session's mask channel)
// is made with it, started with its media, fed the peer's packets once active, and stopped and
// deleted when it ends; what the channel sends reaches the peer's transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libvoip/voip2/call_peer_harness.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/protocol/signaling_data_writer.h"

namespace voip2 {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Invoke;
using ::testing::Return;

using Codes = std::vector<int32_t>;
using Packets = std::vector<std::string>;

// The engine takes this id as a telephone call: such a session gets a voice channel but no video
// channel.
constexpr char kNumber[] = "5550100@pstn";
constexpr char kMask[] = "@Lumo";

// RTP with payload type 0: early media while calling.
const std::string kRtp("\x80\x00rtp", 5);
// Second byte 0xC8 (masked 72): an RTCP sender report, never early media.
const std::string kRtcp("\x80\xC8rtcp", 6);

// Runs native accounts. The config reset happens before a test body adds a peer, so engines never
// start with settings left by an earlier test.
class CallMediaTest : public CallFixture, public ::testing::Test {
protected:
  CallMediaTest() : CallFixture(kAccountNative) { config::Config::Instance().ResetForTesting(); }

  // a calls b, b accepts: both sessions active.
  void Talk(CallPeer &a, CallPeer &b) {
    // Ring leaves the call ringing at b with a's transport reported ready, so the accept has a
    // session to answer.
    Ring(a, b);
    b.engine().CallAccept(a.account());
    net_.Settle();
    // Only codes 128 to 142 count as an end here, so an empty list means that a's call is still
    // up.
    ASSERT_TRUE(a.EndCodes(b.account()).empty());
  }
};

TEST_F(CallMediaTest, ActiveSessionHandsEachPacketToItsChannel) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  // The harness numbers voice channels from 10 and video channels from 50, so the first pair is 10
  // and 50.
  ASSERT_EQ(a.voice_channels_made(), std::vector<int>{10});
  ASSERT_EQ(a.video_channels_made(), std::vector<int>{50});
  struct Case {
    const char *name;
    bool audio;
    std::string bytes;
    std::string reaches;
  } cases[] = {
      {"audio RTP", true, kRtp, "audio 10 " + kRtp},
      {"audio RTCP", true, kRtcp, "audio 10 " + kRtcp},
      {"video RTP", false, kRtp, "video 50 " + kRtp},
      {"one byte", true, std::string("\x80", 1), "audio 10 \x80"},
  };
  for (const Case &c : cases) {
    // Comparing the count before and after shows that one packet gives exactly one delivery, not
    // just that the last entry looks right.
    const size_t before = a.received_packets().size();
    a.ReceiveMedia(b.account(), c.audio, c.bytes);
    // No Settle is needed here: ReceiveMedia runs the session's receiver on the calling thread, so
    // the packet is recorded by the time it returns.
    const Packets received = a.received_packets();
    ASSERT_EQ(received.size(), before + 1) << c.name;
    EXPECT_EQ(received.back(), c.reaches) << c.name;
  }
  EXPECT_TRUE(a.EndCodes(b.account()).empty());
}

TEST_F(CallMediaTest, CallingSessionRoutesNothingButTakesFirstEarlyMediaAsAnAccept) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  a.ReceiveMedia(b.account(), true, kRtcp);
  // Gives a wrongly taken accept time to show up; without it the checks below would pass merely
  // because nothing had run yet.
  net_.Settle();
  EXPECT_TRUE(a.received_packets().empty());
  EXPECT_EQ(a.Codes(b.account()), Codes{0}) << "not early media: still calling";

  a.ReceiveMedia(b.account(), true, kRtp);
  EXPECT_TRUE(a.received_packets().empty()) << "the early packet itself is not played";
  // The early packet only sets off the accept. The session turns active in work that runs on the
  // engine's threads, so the next packet is routed only after this.
  net_.Settle();
  EXPECT_EQ(a.Codes(b.account()).at(1), 4) << "active on the early media";
  a.ReceiveMedia(b.account(), true, kRtp);
  EXPECT_EQ(a.received_packets(), Packets{"audio 10 " + kRtp});
}

// After the hang-up the harness has dropped the receiver of b, and "nobody" never had one, so both
// packets find nobody to take them.
TEST_F(CallMediaTest, PacketsForAnEndedOrUnknownPeerGoNowhere) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  a.engine().CallStopAll();
  net_.Settle();
  a.ReceiveMedia(b.account(), true, kRtp);
  a.ReceiveMedia("nobody", true, kRtp);
  EXPECT_TRUE(a.received_packets().empty());
}

TEST_F(CallMediaTest, ChannelThatCannotStartEndsTheSessionOnce) {
  struct Case {
    const char *name;
    bool caller_refuses; // else the callee's voice engine refuses the channel
    // The side whose channel is refused ends with 139. A refusing caller never gets as far as the
    // callee, hence the empty list; a refusing callee makes the caller end with 128.
    Codes caller_codes;
    Codes callee_codes;
  } cases[] = {
      {"caller", true, {139}, {}},
      {"callee", false, {128}, {139}},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each case needs fresh accounts (a0 and b0, then a1 and b1): adding a known account again
    // would replace its peer.
    CallPeer &a = net_.Add("a" + std::to_string(n));
    CallPeer &b = net_.Add("b" + std::to_string(n++));
    (c.caller_refuses ? a : b).refuse_voice_channels();
    // Ring can't be used, as it asserts that the callee rings, which a refused channel prevents.
    a.engine().CallStart(b.account());
    net_.Settle();
    // A refusing callee must first be reached, so the caller's transport has to be ready. A
    // refusing caller has ended by now.
    if (!c.caller_refuses) {
      a.ReportReady(b.account());
      net_.Settle();
    }
    EXPECT_EQ(a.EndCodes(b.account()), c.caller_codes) << c.name;
    EXPECT_EQ(b.EndCodes(a.account()), c.callee_codes) << c.name;
    // Looks at the statistics of the refusing side only, which must hold a single end with 139.
    EXPECT_EQ(net_.StatEndCodes(c.caller_refuses ? a.account() : b.account(),
                                c.caller_refuses ? b.account() : a.account()),
              std::vector<int>{139})
        << c.name;
  }
  ExpectEachCallEndedOnce();
}

TEST_F(CallMediaTest, EndedSessionStopsAndDeletesItsChannelsBeforeItsTransport) {
  struct Case {
    const char *name;
    bool telephone;
    // A telephone session has no video channel, so there is none to delete.
    int video_deletes;
  } cases[] = {
      {"person", false, 1},
      {"telephone number: voice only", true, 0},
  };
  int n = 0;
  for (const Case &c : cases) {
    CallPeer &a = net_.Add("a" + std::to_string(n));
    CallPeer &b = net_.Add("b" + std::to_string(n++));
    std::string peer = b.account();
    // The telephone call is stopped without being answered, so channels are also torn down for a
    // session that never became active.
    if (c.telephone) {
      peer = kNumber;
      a.engine().CallStart(peer);
      net_.Settle();
    } else {
      Talk(a, b);
    }
    ASSERT_EQ(a.voice_channels_made().size(), 1u) << c.name;
    const int voice = a.voice_channels_made()[0];
    EXPECT_EQ(a.video_channels_made().size(), c.telephone ? 0u : 1u) << c.name;
    {
      ::testing::InSequence in_order;
      // The condition also guards the index: the telephone case has an empty list of video
      // channels.
      if (c.video_deletes)
        EXPECT_CALL(a.vie(), DeleteVideoChannel(a.video_channels_made()[0]));
      EXPECT_CALL(a.voe(), DeleteVoiceChannel(voice));
      // An expectation without an action still runs the harness's default, so the receiver is
      // dropped here as usual. The order matters because packets come in through the transport
      // while the channels go.
      EXPECT_CALL(a.transport(), DestroyTransport(peer));
    }
    a.engine().CallStopAll();
    net_.Settle();
    EXPECT_EQ(a.EndCodes(peer), Codes{142}) << c.name;
    ::testing::Mock::VerifyAndClearExpectations(&a.voe());
    ::testing::Mock::VerifyAndClearExpectations(&a.vie());
  }
}

TEST_F(CallMediaTest, RemoteStreamValueReachesBothChannels) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  // Once a method has an expectation, a call with other arguments fails the test even on a nice
  // mock. So the value 0x99 for "nobody" below must not reach either engine.
  EXPECT_CALL(a.voe(), SetVoiceRemoteValue(10, 0x1234u));
  EXPECT_CALL(a.vie(), SetVideoRemoteValue(50, 0x1234u));
  a.ReportRemoteStreamValue(b.account(), 0x1234);
  a.ReportRemoteStreamValue("nobody", 0x99);
  net_.Settle();
}

TEST_F(CallMediaTest, ChannelPacketsGoToThePeersTransport) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  webrtc::VoiceChannelObserver *voice = a.voice_channel_observer(10);
  ASSERT_NE(voice, nullptr);
  // The length is given because the second byte is zero and would end a plain C string: 2 header
  // bytes and 7 of text make 9.
  const std::string rtp("\x80\x00payload", 9);
  // The harness passes media packets on as transport messages, so this sees what the channel
  // sends. It allows one call, so the empty RTCP packet below must not come through.
  EXPECT_CALL(a.transport(), SendTransportMsg(b.account(), _, rtp.size()));
  EXPECT_EQ(voice->SendRtpPacket(10, rtp.data(), static_cast<int>(rtp.size())),
            static_cast<int>(rtp.size()));
  voice->SendRtcpPacket(10, rtp.data(), 0);
  net_.Settle();
}

TEST_F(CallMediaTest, DecodedFramesReachTheLayoutUnderTheirPeer) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  // The harness kept the callback the session registered for channel 50; calling it stands for the
  // video engine delivering a decoded frame.
  webrtc::ViEFrameCallback *frames = a.video_frame_callback(50);
  ASSERT_NE(frames, nullptr);
  webrtc::VideoFrame frame;
  frame.width = 4;
  frame.height = 2;
  EXPECT_CALL(a.layout(), OnFrame(b.account(), ::testing::Field(&webrtc::VideoFrame::width, 4u)));
  frames->DeliverFrame(frame);
}

TEST_F(CallMediaTest, SendingFollowsTheLocalMediaAndTheConnectedVideoPath) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  {
    ::testing::InSequence in_order;
    // Turning audio off must stop channel 10 before turning it on starts it again; the sequence
    // fails if the two calls swap.
    EXPECT_CALL(a.voe(), StopSend(10));
    EXPECT_CALL(a.voe(), StartSend(10));
  }
  EXPECT_CALL(net_.stat(), OnAudioSendChanged(_, false)).Times(1);
  EXPECT_CALL(net_.stat(), OnAudioSendChanged(_, true)).Times(1);
  a.engine().EnableOutgoingAudio(false);
  a.engine().EnableOutgoingAudio(true);
  net_.Settle();
  ::testing::Mock::VerifyAndClearExpectations(&a.voe());

  // Video goes out only once the peer's video path is connected and secured.
  EXPECT_CALL(a.vie(), SetVideoSend(50, false)).Times(AnyNumber());
  // The newest matching expectation wins: a call with true hits this one and fails, while calls
  // with false fall to the one above, which allows any number of them.
  EXPECT_CALL(a.vie(), SetVideoSend(50, true)).Times(0);
  a.engine().EnableOutgoingVideo(true);
  net_.Settle();
  ::testing::Mock::VerifyAndClearExpectations(&a.vie());
  // Verifying also cleared the earlier expectations, so repeated calls with false have to be
  // allowed again.
  EXPECT_CALL(a.vie(), SetVideoSend(50, false)).Times(AnyNumber());
  EXPECT_CALL(a.vie(), SetVideoSend(50, true)).Times(1);
  // Reports the path secured and connected at both ends, the one condition that was still lacking,
  // so video must now be switched on once.
  Connect(a, b);
  ::testing::Mock::VerifyAndClearExpectations(&a.vie());
  // The path drops: video stops going out.
  EXPECT_CALL(a.vie(), SetVideoSend(50, false)).Times(::testing::AtLeast(1));
  a.ReportDisconnected(b.account());
  net_.Settle();
  EXPECT_TRUE(::testing::Mock::VerifyAndClearExpectations(&a.vie()));
}

// Turning audio off and on again while a call rings must not open the microphone to a peer that
// has not been answered.
TEST_F(CallMediaTest, UnansweredCallsSendNothingWhenTheLocalMediaChange) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Ring(a, b);
  ASSERT_EQ(a.voice_channels_made(), std::vector<int>{10});
  ASSERT_EQ(b.voice_channels_made(), std::vector<int>{10});
  // Neither the ringing caller nor the ringing callee may start sending when audio is toggled.
  for (CallPeer *peer : {&a, &b}) {
    EXPECT_CALL(peer->voe(), StartSend(_)).Times(0);
    peer->engine().EnableOutgoingAudio(false);
    peer->engine().EnableOutgoingAudio(true);
  }
  // The changes have to be worked off before the mocks are checked, or the ban on StartSend would
  // hold only because nothing had run.
  net_.Settle();
  ::testing::Mock::VerifyAndClearExpectations(&a.voe());
  ::testing::Mock::VerifyAndClearExpectations(&b.voe());
  // The accept must still start the sending, which shows that it was held back and not lost.
  EXPECT_CALL(b.voe(), StartSend(10)).Times(::testing::AtLeast(1));
  b.engine().CallAccept(a.account());
  net_.Settle();
}

// A member's session is active before its channel starts: what it was asked to send must still
// go out once the channel runs.
TEST_F(CallMediaTest, GroupMemberSessionSendsAudioFromItsStart) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  // The invitation has to carry the id of the running call; b's event 6 reports it.
  const im::SessionGuid id = b.SessionId(a.account(), 6);
  // The member's channel is a's second voice channel: 10 plus the one already made gives 11.
  EXPECT_CALL(a.voe(), StartSend(11)).Times(::testing::AtLeast(1));
  SignalingDataWriter invited;
  // "1003" has no peer on the network; what a sends to it is only noted as unreachable.
  invited.WriteInvitedPeer("1003", 60, false);
  SendAs(b.account(), a.account(),
         [&](ProtocolWriter &w) { w.WriteTransportMsg(a.account(), id, invited.ToString()); });
  EXPECT_EQ(a.voice_channels_made(), (std::vector<int>{10, 11}));
}

// The voice channel's reports, as its media channel hands them on from the engine's threads.
TEST_F(CallMediaTest, ChannelQualityAndGatewayPacketsReachTheTelephoneCall) {
  CallPeer &a = net_.Add("1001");
  a.engine().CallStart(kNumber);
  net_.Settle();
  // The observer the engine registered is the media channel itself, so the test can call its
  // reports as the voice engine would.
  auto *channel = dynamic_cast<voip::MediaChannel *>(a.voice_channel_observer(10));
  ASSERT_NE(channel, nullptr);
  // 200 and 210 fall into the same band, so only the first may lead to an event 46.
  channel->OnQuality(200);
  channel->OnQuality(210);
  net_.Settle();
  const Codes codes = a.Codes(kNumber);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 46), 1) << "one report per band";
  const std::string busy = "BUSY";
  // The packet name is packed with its first letter in the lowest byte: 'B', 'Y', 'E' and a space
  // give 0x20455942. With the text "BUSY" the call must end with 130.
  channel->OnVoiceEvent(0, 'B' | 'Y' << 8 | 'E' << 16 | ' ' << 24, busy.data(), 4);
  net_.Settle();
  EXPECT_EQ(a.EndCodes(kNumber), Codes{130});
}

TEST_F(CallMediaTest, TelephoneToneGoesOutOnTheVoiceChannel) {
  CallPeer &a = net_.Add("1001");
  a.engine().CallStart(kNumber);
  net_.Settle();
  ASSERT_EQ(a.voice_channels_made(), std::vector<int>{10});
  EXPECT_CALL(a.voe(), SendTelephoneEvent(10, 5)).WillOnce(Return(true));
  // The 10 here is the last argument of SendDtmf, not the voice channel, which happens to have the
  // same number.
  EXPECT_CALL(a.sound(), PlayDtmfTone(5, 100, 10));
  a.engine().SendDtmf(kNumber, 5, 100, 10);
  net_.Settle();
}

TEST_F(CallMediaTest, MasksSessionGetsAMaskChannelAndNoMediaChannel) {
  CallPeer &a = net_.Add("1001");
  // The mask channel hooks into the recording side under channel number -1, not under a voice
  // channel of its own.
  EXPECT_CALL(a.voe(), RegisterExternalMediaProcessing(-1, webrtc::kRecordingPreprocessing, _))
      .WillOnce(Return(true));
  // Outgoing video goes on with the masks session.
  EXPECT_CALL(a.camera(), StartCamera(true)).Times(::testing::AtLeast(1));
  a.engine().CallStart(kMask);
  net_.Settle();
  EXPECT_TRUE(a.voice_channels_made().empty());
  EXPECT_TRUE(a.transports_made().empty());
  // The hook must be taken off again exactly once when the session stops.
  EXPECT_CALL(a.voe(), DeRegisterExternalMediaProcessing(-1, webrtc::kRecordingPreprocessing));
  a.engine().CallStopAll();
  net_.Settle();
  EXPECT_EQ(a.EndCodes(kMask), Codes{142});
}

TEST_F(CallMediaTest, MaskChannelThatCannotStartEndsTheMasksSession) {
  CallPeer &a = net_.Add("1001");
  // Overrides the harness's default of true. The failure gives 139, the same end code as a refused
  // voice channel.
  EXPECT_CALL(a.voe(), RegisterExternalMediaProcessing(_, _, _)).WillOnce(Return(false));
  a.engine().CallStart(kMask);
  net_.Settle();
  EXPECT_EQ(a.EndCodes(kMask), Codes{139});
}

// The masks session is local: a call message that names it as its sender comes from outside and
// must neither reach nor make the masks session.
TEST_F(CallMediaTest, CallMessagesFromTheMasksPeerAreDropped) {
  CallPeer &a = net_.Add("1001");
  // Registering the hook is the sign of a masks session being made, so the invite must not cause
  // it.
  EXPECT_CALL(a.voe(), RegisterExternalMediaProcessing(_, _, _)).Times(0);
  SendAs(kMask, a.account(), [&](ProtocolWriter &w) {
    w.WriteInvite(a.account(), im::SessionGuid(), std::string(), im::SessionAllocPrms(), false);
  });
  EXPECT_TRUE(a.Codes(kMask).empty()) << "no session for the invite";
  ::testing::Mock::VerifyAndClearExpectations(&a.voe());

  EXPECT_CALL(a.voe(), RegisterExternalMediaProcessing(_, _, _)).WillOnce(Return(true));
  a.engine().CallStart(kMask);
  net_.Settle();
  // Taken after the session started, so that the difference counts just the accept and the decline
  // sent below.
  const uint64_t unexpected = a.input_counts().unexpected;
  SendAs(kMask, a.account(),
         [&](ProtocolWriter &w) { w.WriteAccept(a.account(), im::SessionGuid(), "", false); });
  SendAs(kMask, a.account(), [&](ProtocolWriter &w) {
    w.WriteDecline(a.account(), im::SessionGuid(), std::string(), false);
  });
  EXPECT_TRUE(a.EndCodes(kMask).empty()) << "the masks session runs on";
  // Being dropped is not silent: each of the two messages adds one to the count of unexpected
  // input.
  EXPECT_EQ(a.input_counts().unexpected, unexpected + 2);
  a.engine().CallStopAll();
  net_.Settle();
  EXPECT_EQ(a.EndCodes(kMask), Codes{142});
}

// An incoming call ends the masks session's running snap, written as far as it got.
TEST_F(CallMediaTest, IncomingCallStopsTheRunningSnap) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  ON_CALL(a.voe(), RegisterExternalMediaProcessing(_, _, _)).WillByDefault(Return(true));
  // A bool mock method returns false unless told otherwise, and the snap has to get past these
  // calls to run.
  ON_CALL(a.voe(), SetAudioModeControl(_)).WillByDefault(Return(true));
  ON_CALL(a.voe(), StartRecording()).WillByDefault(Return(true));
  a.engine().CallStart(kMask);
  a.engine().SnapStart("s1", false, voip::VoipSnapMode(1), 0);
  net_.Settle();
  // The harness notes a snap as its id and status, so "s1:0" is the first report; the incoming
  // call must add "s1:2" and nothing else.
  ASSERT_EQ(a.snaps(), std::vector<std::string>{"s1:0"});
  Ring(b, a);
  EXPECT_EQ(a.snaps(), (std::vector<std::string>{"s1:0", "s1:2"}));
}

// Packets keep coming on the transport's thread while the call ends on "voip.w".
TEST_F(CallMediaTest, PacketsDuringHangUpNeverReachADeletedChannel) {
  CallPeer &a = net_.Add("1001");
  CallPeer &b = net_.Add("1002");
  Talk(a, b);
  std::mutex log_mutex;
  std::vector<std::string> log;
  // Replaces the harness's recording, so packets and the deletion land in one log whose order can
  // be checked.
  ON_CALL(a.voe(), ReceivedVoicePacket(_, _, _))
      .WillByDefault(Invoke([&](int, const unsigned char *, unsigned) {
        std::lock_guard<std::mutex> hold(log_mutex);
        log.push_back("packet");
      }));
  ON_CALL(a.voe(), DeleteVoiceChannel(_)).WillByDefault(Invoke([&](int) {
    std::lock_guard<std::mutex> hold(log_mutex);
    log.push_back("deleted");
  }));
  std::atomic<bool> hung_up{false};
  std::thread network([&] {
    while (!hung_up)
      a.ReceiveMedia(b.account(), true, kRtp);
  });
  a.engine().CallStopAll();
  net_.Settle();
  // A packet after the hang-up: if it still reached the voice engine, it would be logged behind
  // "deleted".
  a.ReceiveMedia(b.account(), true, kRtp);
  hung_up = true;
  // The thread is joined before the fatal assertions, since returning with it still running would
  // terminate the process.
  network.join();
  EXPECT_EQ(a.EndCodes(b.account()), Codes{142});
  std::lock_guard<std::mutex> hold(log_mutex);
  ASSERT_FALSE(log.empty());
  // Nothing may follow the deletion. How many packets came before it depends on timing and isn't
  // checked.
  EXPECT_EQ(log.back(), "deleted");
}

} // namespace
} // namespace voip2
