// Test harness for call flows between engines in one process: each peer is a real Voip2Impl with
// GMock doubles for its components (or, on request, the shipped video parts), its host double
// records the session events, and the network carries every outgoing call message to the peer it
// names, playing the messenger's service for the allocation requests of each account type, and
// the media packets of peers with the shipped video parts. The test thread drives it.
#ifndef LIBVOIP_VOIP2_CALL_PEER_HARNESS_H_
#define LIBVOIP_VOIP2_CALL_PEER_HARNESS_H_

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libvoip/voip2/fake_voip_page.h"
#include "libvoip/voip2/mock_call_stat.h"
#include "libvoip/voip2/mock_layout_manager.h"
#include "libvoip/voip2/mock_managers.h"
#include "libvoip/voip2/mock_transport_mgr.h"
#include "libvoip/voip2/mock_vie_wrap.h"
#include "libvoip/voip2/mock_voe_wrap.h"
#include "libvoip/voip2/voip2_impl.h"
#include "testing/fake_clock.h"

namespace voip2 {

class CallNetwork;

// What a peer's video side is made of.
enum class PeerVideo {
  // GMock doubles for the video engine, its holder and the camera manager.
  kDoubles,
  // The shipped video engine, holder and camera manager. The video engine links its channels to
  // the voice engine's lip sync, which only a real voice engine object gives: the voice engine is
  // the shipped one too, never initialised, behind the voice holder double. The codec manager
  // double sends VP8 at 320x240 and the transport double carries every media packet to the peer.
  // These engines keep wall-clock time: not for CallFixture's fake clock.
  kShipped,
};
// What a peer with the shipped video parts sends.
constexpr uint16_t kShippedVideoWidth = 320;
constexpr uint16_t kShippedVideoHeight = 240;
constexpr uint32_t kShippedVideoFps = 15;

// "Sefa", "Brel", "Native" or "Trelo", for test names.
std::string AccountTypeName(AccountType type);

// One engine and what the test sees of it.
class CallPeer : public FakeVoipPage {
public:
  struct Event {
    std::string peer;
    std::string session_id;
    int32_t code;
  };

  CallPeer(CallNetwork *network, const std::string &account, AccountType type,
           voip::call_stat::CallStatInt *stat, PeerVideo video = PeerVideo::kDoubles);
  ~CallPeer() override;

  const std::string &account() const { return account_; }
  Voip2Impl &engine() { return *engine_; }
  ::testing::NiceMock<MockTransportMgr> &transport() { return *transport_; }
  ::testing::NiceMock<MockCodecMgr> &codec() { return *codec_; }
  ::testing::NiceMock<MockSoundMgr> &sound() { return *sound_; }
  // The video doubles; a peer with the shipped video parts has none.
  ::testing::NiceMock<MockCameraMgr> &camera() { return *camera_; }
  ::testing::NiceMock<MockViEWrap> &vie() { return *vie_; }
  ::testing::NiceMock<MockVoEWrap> &voe() { return *voe_; }
  ::testing::NiceMock<MockLayoutManager> &layout() { return *layout_; }

  // The media engines' channels that the engine's media channels made, in order: voice ids
  // count from 10, video ids from 50. A test sets `refuse_voice_channels` before the call.
  std::vector<int> voice_channels_made();
  std::vector<int> video_channels_made();
  void refuse_voice_channels() { refuse_voice_channels_ = true; }
  // The media channel a voice channel reports to, as the voice engine sees it.
  webrtc::VoiceChannelObserver *voice_channel_observer(int channel);
  // Where a video channel hands its decoded frames.
  webrtc::ViEFrameCallback *video_frame_callback(int channel);
  // The packets the media engines were handed, as "audio <channel> <bytes>" or "video ...".
  std::vector<std::string> received_packets();
  // The test-pattern frame numbers of the frames the layout got for `peer_id` ("@preview": the
  // camera's), in order; -1 for a frame without a readable number.
  std::vector<int> FrameNumbers(const std::string &peer_id);

  // Transport and media channel reports, as they come from their own threads.
  void ReportReady(const std::string &peer_id);
  void ReportConnected(const std::string &peer_id);
  void ReportDisconnected(const std::string &peer_id);
  void ReportRtcpApp(const std::string &peer_id, const char name[4], const std::string &data);
  // A media packet of the peer, handed to its session on the calling thread as the transport
  // does on its network thread, under a gate that the transport's removal takes.
  void ReceiveMedia(const std::string &peer_id, bool is_audio, const std::string &bytes);
  void ReportRemoteStreamValue(const std::string &peer_id, unsigned value);
  void ReportQuality(const std::string &peer_id, voip::ConnectionQuality quality);
  // The video engine's periodic report, on which the engine checks the camera.
  void ReportVideoEngineEvent();

  std::vector<Event> events();
  // The session id of the last event `code` the engine reported for the peer; the zero value
  // (and a test failure) when there is none.
  im::SessionGuid SessionId(const std::string &peer_id, int32_t code);
  std::vector<int32_t> Codes(const std::string &peer_id);
  // The end codes (128..142) reported for the peer, in order.
  std::vector<int32_t> EndCodes(const std::string &peer_id);
  // The end codes the sound manager was told for the peer, in order.
  std::vector<int32_t> SoundEndCodes(const std::string &peer_id);
  std::vector<std::string> transports_made();
  // The snap statuses the page was told, as "<snap id>:<status>".
  std::vector<std::string> snaps();
  size_t missed_calls();
  // The engine's count of incoming call messages dropped for their sender or their session.
  CallInputCounts input_counts();

  // Whether the engine thread asks the system to keep the display on.
  bool DisplayKeptOn();

  // Waits until "voip.w" and "voip.s" have run everything posted or come due.
  void Sync();

  // VoipConnection
  void SendVoipMsg(const char *account_id, VoipOutgoingMsg kind, const char *data, unsigned length,
                   unsigned index) override;
  // VoipObserver
  void SessionEvent(const char *account_id, const char *peer_id, const char *call_id,
                    voip2::SessionEvent event) override;
  void MissedCall(const char *, const char *, const char *, unsigned) override;
  void SnapRecordingStatusChanged(const char *snap_id, SnapRecordingStatus status, unsigned,
                                  unsigned, const unsigned char *, unsigned) override;

private:
  EngineComponents Components(voip::call_stat::CallStatInt *stat);
  // The shipped video parts in place of the doubles.
  void UseShippedVideo(EngineComponents *components);
  void RecordFrame(const std::string &peer_id, const webrtc::VideoFrame &frame);
  void RecordPacket(const char *kind, int channel, const unsigned char *data, unsigned size);

  CallNetwork *const network_;
  const std::string account_;
  ::testing::NiceMock<MockTransportMgr> *transport_ = nullptr;
  ::testing::NiceMock<MockCodecMgr> *codec_ = nullptr;
  ::testing::NiceMock<MockSoundMgr> *sound_ = nullptr;
  ::testing::NiceMock<MockCameraMgr> *camera_ = nullptr;
  ::testing::NiceMock<MockVoEWrap> *voe_ = nullptr;
  ::testing::NiceMock<MockViEWrap> *vie_ = nullptr;
  ::testing::NiceMock<MockLayoutManager> *layout_ = nullptr;
  voip::TransportMgrObserver *transport_observer_ = nullptr;
  std::unique_ptr<Voip2Impl> engine_;

  std::mutex mutex_;
  std::vector<Event> events_;
  std::map<std::string, std::vector<int32_t>> sound_end_codes_;
  std::vector<std::string> transports_made_;
  std::vector<std::string> snaps_;
  // Held while a packet reaches a session, and while a transport goes.
  std::mutex receive_gate_;
  std::map<std::string, voip::MediaPacketsReceiver *> media_receivers_;
  bool refuse_voice_channels_ = false;
  std::vector<int> voice_channels_made_;
  std::vector<int> video_channels_made_;
  std::map<int, webrtc::VoiceChannelObserver *> voice_observers_;
  std::map<int, webrtc::ViEFrameCallback *> video_frame_callbacks_;
  std::vector<std::string> received_packets_;
  std::map<std::string, std::vector<int>> frame_numbers_;
  size_t missed_calls_ = 0;
};

// Carries messages between the peers and answers allocation requests.
class CallNetwork {
public:
  explicit CallNetwork(AccountType type);
  ~CallNetwork();

  AccountType type() const { return type_; }
  // A peer reporting to `stat` (borrowed, outlives the network), or to the shared double.
  CallPeer &Add(const std::string &account, voip::call_stat::CallStatInt *stat = nullptr,
                PeerVideo video = PeerVideo::kDoubles);
  CallPeer &peer(const std::string &account) { return *peers_.at(account); }

  // a calls b and b's phone rings.
  void Ring(CallPeer &a, CallPeer &b);
  // Both ends report their media connected.
  void Connect(CallPeer &a, CallPeer &b);

  // Delivers everything the engines sent, and what that makes them send, until all are quiet.
  void Settle();
  // Hands a message to an engine as the messenger would, from a peer that may have no engine.
  void Inject(const std::string &to, VoipIncomingMsg kind, const std::string &bytes,
              const std::string &sender);
  // What the messenger names as the sender of the call messages it carries: the real sender,
  // nothing (the page path), or someone else.
  enum class SenderText { kTrue, kEmpty, kForged };
  void SetSenderText(SenderText text) { sender_text_ = text; }
  // Messages whose text holds `marker` are delivered but never confirmed to their engine.
  void HoldConfirmationOf(const std::string &marker) { unconfirmed_marker_ = marker; }
  bool Confirms(const std::string &bytes) const {
    return unconfirmed_marker_.empty() || bytes.find(unconfirmed_marker_) == std::string::npos;
  }
  // While set, allocation requests go unanswered.
  void WithholdAllocations(bool withhold) { withhold_allocations_ = withhold; }
  size_t allocation_requests() const { return allocation_requests_; }
  // The peers named by the allocation requests, in order.
  const std::vector<std::string> &allocation_peers() const { return allocation_peers_; }
  // Peers without an engine that call messages were sent to, in order.
  std::vector<std::string> unreachable() const { return unreachable_; }

  // Called by a peer's host on its "voip.s".
  void Outgoing(const std::string &from, VoipOutgoingMsg kind, const std::string &bytes,
                unsigned index);
  // A media packet a peer's transport sends, from the media engines' threads: handed to the
  // receiving peer on the network's media thread, as its transport would on its own thread.
  void CarryMedia(const std::string &from, const std::string &to, bool is_audio,
                  const std::string &bytes);
  // How long each carried packet takes (0 at first), in wall-clock milliseconds.
  void SetMediaDelay(int delay_ms);

  // The statistics sink the engines share; each ended call id with its end codes.
  ::testing::NiceMock<MockCallStat> &stat() { return stat_; }
  std::map<int, std::vector<int>> ended_calls();
  // The end reasons the statistics sink got for the calls that `account`'s engine made with
  // `peer_id`, in order.
  std::vector<int> StatEndCodes(const std::string &account, const std::string &peer_id);
  // Called by a peer once its engine runs: calls made on that thread belong to the account.
  void RegisterEngineThread(talk_base::Thread *thread, const std::string &account);

private:
  struct Message {
    std::string from;
    VoipOutgoingMsg kind;
    std::string bytes;
  };
  struct CallOwner {
    std::string account;
    std::string peer_id;
  };
  class MediaCarrier;
  // On the media thread.
  void DeliverMedia(const std::string &from, const std::string &to, bool is_audio,
                    const std::string &bytes);
  int NewCall(const std::string &peer_id);
  std::string SenderOf(const std::string &from) const;
  void Route(const Message &message);
  void RouteNative(const Message &message);
  void RouteSefa(const Message &message);
  void RouteBrel(const Message &message);
  void RouteTrelo(const Message &message);
  // The service's answer to a configuration request written as a query text.
  std::string ConfigReply(const std::string &query);

  const AccountType type_;
  ::testing::NiceMock<MockCallStat> stat_;
  std::atomic<int> next_call_id_{1};
  std::map<std::string, std::unique_ptr<CallPeer>> peers_;
  // Guards `peers_` against the media thread's deliveries; only the test thread changes it.
  std::mutex peers_lock_;
  std::unique_ptr<MediaCarrier> media_carrier_;
  bool withhold_allocations_ = false;
  SenderText sender_text_ = SenderText::kTrue;
  std::string unconfirmed_marker_;
  size_t allocation_requests_ = 0;
  std::vector<std::string> allocation_peers_;
  std::vector<std::string> unreachable_;
  uint32_t next_relay_ = 1;

  std::mutex mutex_;
  std::vector<Message> pending_;
  std::map<int, std::vector<int>> ended_;
  std::map<talk_base::Thread *, std::string> engine_threads_;
  std::map<int, CallOwner> call_owners_;
  std::map<std::string, int> sefa_sequence_; // per receiving account
};

// The clock and network of a call test, with the steps most calls take. Tests derive from it
// and from a gtest fixture class; the cases of a table reach it through a reference.
class CallFixture {
public:
  explicit CallFixture(AccountType type);

  void Ring(CallPeer &a, CallPeer &b) { net_.Ring(a, b); }
  void Connect(CallPeer &a, CallPeer &b) { net_.Connect(a, b); }
  // Moves the clock on second by second, letting every engine run what came due.
  void Advance(int seconds);
  // Every call the statistics sink saw end, ended once.
  void ExpectEachCallEndedOnce();
  // A call message from a peer that may have no engine, written with our own writers as that
  // peer's engine would.
  void SendAs(const std::string &from, const std::string &to,
              const std::function<void(ProtocolWriter &)> &write);

  talk_base::ScopedFakeClock clock_;
  CallNetwork net_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_PEER_HARNESS_H_
