// The call flow of the engine: the session map keyed by peer id, outgoing calls with their relay
// allocation, incoming signalling, the user's call control, the session timers, the media state
// and group calls. Owned by the engine object and used only on "voip.w"; every timer is a delayed
// task on that thread that checks the session's state, id and stamp when it fires.
#ifndef LIBVOIP_VOIP2_CALL_CONTROLLER_H_
#define LIBVOIP_VOIP2_CALL_CONTROLLER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/thread_checker.h"
#include "libvoip/src/call_stat/call_stat_int.h"
#include "libvoip/voip2/display_watchdog.h"
#include "libvoip/voip2/managers.h"
#include "libvoip/voip2/protocol/conf_peer.h"
#include "libvoip/voip2/protocol/protocol_reader_result.h"
#include "libvoip/voip2/protocol/voip_connection_int.h"
#include "libvoip/voip2/sefa_duplicate_filter.h"
#include "libvoip/voip2/session_state.h"
#include "libvoip/voip2/voe_wrap.h"
#include "render/layout_manager.h"
#include "transport/transport_mgr.h"

namespace voip2 {

// Incoming call messages the flow dropped without acting on them.
struct CallInputCounts {
  // The messenger named a sender other than the peer the message speaks for.
  uint64_t wrong_sender = 0;
  // The message named a peer without a session, another session id, or a state that does not
  // expect it; or a group member message from a peer the group does not know of.
  uint64_t unexpected = 0;
};

// What the flow needs of the engine. The managers are borrowed and outlive the controller; the
// layout manager and the statistics sink may be missing.
struct CallEnvironment {
  VoipConnectionInt *writer_sink = nullptr;
  voip::TransportMgr *transport = nullptr;
  CodecMgr *codec = nullptr;
  SoundMgr *sound = nullptr;
  OsMonitor *os_monitor = nullptr;
  layout::TLayoutManager *layout = nullptr;
  DisplayWatchdog *display = nullptr; // on while any session exists
  voip::MediaChannelObserver *early_media = nullptr;
  // A session's channel: the media channel of (peer, statistics call id, PSTN), the mask channel
  // of the masks peer; null when it cannot be made.
  std::function<std::unique_ptr<voip::MediaChannel>(const std::string &, uint32_t, bool)>
      make_media_channel;
  std::function<std::unique_ptr<LumoChannel>()> make_mask_channel;
  // The masks session starts with outgoing video on.
  std::function<void()> turn_video_on;
  // The masks session is about to stop its channel.
  std::function<void(LumoChannel &)> mask_session_ending;
  // An incoming call ends the masks session's running snap.
  std::function<void()> stop_running_snap;
  // Telephone events go out on a session's voice channel.
  voip::VoEWrap *voice = nullptr;
  std::function<voip::call_stat::CallStatInt *()> call_stat;
  // Drops the messages still queued for the messenger for a session (16 bytes) and peer.
  std::function<void(const std::string &, const std::string &)> drop_queued;
  // Runs the task on "voip.w" after `delay_ms`; 0 after everything posted before.
  std::function<void(int delay_ms, std::function<void()> task)> post_delayed;
  // Session events and missed calls for the plugin host (account, peer, session id text, value).
  std::function<void(const std::string &, const std::string &, const std::string &, int32_t)>
      session_event;
  std::function<void(const std::string &, const std::string &, const std::string &, unsigned)>
      missed_call;
  // Whether audio and video are sent, from the engine's local media flags.
  std::function<bool()> audio_sent;
  std::function<bool()> video_sent;
  // The engine's options read by the flow.
  std::function<bool()> os_monitor_option;
  std::function<bool()> native_allocation; // a native account asks the service for relays
  std::function<bool()> message_acks;
  // After a session was created, turned active or ended.
  std::function<void()> sessions_changed;
};

class CallController {
public:
  explicit CallController(CallEnvironment environment);
  // Ends every session with code 142, as a stop-all does.
  ~CallController();

  CallController(const CallController &) = delete;
  CallController &operator=(const CallController &) = delete;

  void SetAccount(const std::string &account_id, int32_t account_type);

  // The user's call control.
  void StartCall(const std::string &peer_id);
  void Accept(const std::string &peer_id);
  void Decline(const std::string &peer_id, bool busy, bool announce);
  void StopAll();
  void SendDtmf(const std::string &peer_id, int code, int value_a, int value_b);
  // Signalling data with only "mbm" to every peer that has heard of its call.
  void AnnounceMbm(bool on);

  // Signalling from the messenger; `sender` is the messenger's sender text (empty on the page
  // path).
  void ReadVoipMsg(int32_t kind, const std::vector<uint8_t> &bytes, const std::string &sender);
  void ReadVoipBlob(const std::vector<uint8_t> &bytes);

  // Transport and media channel reports, already on "voip.w".
  void OnTransportReady(const std::string &peer_id);
  void OnLocalDescriptionChanged(const std::string &peer_id);
  void OnConnectionState(const std::string &peer_id, voip::ConnectionState audio,
                         voip::ConnectionState video);
  void OnZrtpState(const std::string &peer_id, voip::ZrtpSession::ZrtpState state);
  void OnRemoteMedia(const std::string &peer_id, bool audio_on, bool video_on);
  void OnConnectionQuality(const std::string &peer_id, int32_t quality);
  void OnRtcpApp(const std::string &peer_id, const char name[4], const std::string &data);
  void OnEarlyMedia(const std::string &peer_id);
  void OnRemoteStreamValue(const std::string &peer_id, uint32_t value);
  // The local media flags changed what is sent: every active session follows.
  void ApplySending(bool audio_changed, bool video_changed);
  // The engine stopped the camera on the video engine's report: the first active call is told.
  void ReportCameraStopped();

  // Queries.
  bool HasSessions() const { return !sessions_.empty(); }
  const SessionMap<SessionBase> &sessions() const { return sessions_; }
  const SessionState_t *Find(const std::string &peer_id) const;
  // The masks session's channel; null without that session.
  LumoChannel *MaskChannel();
  std::vector<std::string> SessionPeers(const std::string &peer_id) const;
  std::string Sas(const std::string &peer_id) const;
  const CallInputCounts &input_counts() const { return input_counts_; }

private:
  using Sessions = SessionMap<SessionBase>;

  voip::call_stat::CallStatInt *Stat() const { return env_.call_stat ? env_.call_stat() : nullptr; }
  void SessionsChanged() const {
    if (env_.sessions_changed)
      env_.sessions_changed();
  }
  SessionState_t *FindSession(const std::string &peer_id);
  void Event(const SessionState_t &session, const im::SessionGuid &id, int32_t code);
  void SetSound(const std::string &peer_id, int32_t state);
  void UpdateSound(const std::string &peer_id, int32_t state);
  void PostTimer(uint32_t seconds, std::function<void()> task);
  int LookupCall(const std::string &peer_id, const im::SessionGuid &id) const;
  std::unique_ptr<SessionState_t> MakeSession(SessionStateValue state, const std::string &peer_id,
                                              bool pstn, uint32_t call_id);

  // Session signalling with its statistics.
  void SendIceConfigRequest(SessionState_t &session, const im::SessionGuid &id);
  void SendInvite(SessionState_t &session, const im::SessionGuid &id, const std::string &text,
                  const im::SessionAllocPrms &allocation, bool video);
  void SendAccept(SessionState_t &session, const im::SessionGuid &id, const std::string &text,
                  bool video);
  void SendDecline(SessionState_t &session, const im::SessionGuid &id, const std::string &text,
                   bool busy);
  void SendTransportMsg(SessionState_t &session, const im::SessionGuid &id,
                        const std::string &text);

  // Removes the peer's session from the map and ends it; nothing when it has none.
  void RemoveAndEnd(const std::string &peer_id, SessionEndCode code, bool with_id,
                    bool send_decline);
  void EndSession(std::unique_ptr<SessionState_t> session, SessionEndCode code, bool with_id,
                  bool send_decline);

  // Outgoing calls.
  void RetryAllocation(const std::string &peer_id, uint32_t stamp, uint32_t tries);
  void ApplyAllocation(const std::string &peer_id, const im::SessionAllocPrms &allocation);
  void PostApplyAllocation(const std::string &peer_id, const im::SessionAllocPrms &allocation);
  bool SetupSessionMedia(SessionState_t &session, bool flag_a, bool flag_b,
                         const im::SessionAllocPrms &allocation);
  void ActivateOutgoingSession(SessionState_t &session, bool remote_video, const std::string &text,
                               bool accept_received);
  // Hands a peer's signalling data to the transport and the codecs; false when the codecs
  // refuse it.
  bool ApplyRemoteSignaling(const std::string &peer_id, const std::string &text);
  void ArmConnectTimer(const SessionState_t &session);
  // When a session turns active: it sends what the local media flags send, and shows the remote
  // video as the peer has it.
  void ApplyLocalMediaToSession(SessionState_t &session);
  void SetAudioSend(SessionState_t &session, bool on);
  void SetVideoSend(SessionState_t &session, bool on);

  // Incoming messages.
  void Dispatch(const ProtocolReaderResult &message);
  void HandleAllocationReply(const im::SessionAllocPrms &allocation);
  void HandleIceConfig(const im::SessionGuid &relay_id, const im::SessionAllocPrms &allocation);
  void HandleInvite(const ProtocolReaderResult &message);
  void HandleAccept(const std::string &peer_id, const im::SessionGuid &id, const std::string &text,
                    bool video);
  void HandleRinging(const std::string &peer_id, const im::SessionGuid &id);
  void HandleDecline(const std::string &peer_id, uint32_t timestamp, const im::SessionGuid &id,
                     const std::string &text, int32_t reason);
  void HandleMissedCall(const std::string &peer_id, uint32_t timestamp, const im::SessionGuid &id,
                        int32_t reason);
  void HandleSignalingData(const std::string &peer_id, const im::SessionGuid &id,
                           const std::string &text);
  void SendBusyDecline(const std::string &peer_id, const im::SessionGuid &id, int call_id);

  // Timers.
  void OnAcceptTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp);
  void OnRingTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp);
  void OnConnectTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t change_count,
                      uint32_t stamp);
  void OnMemberInviteTimer(const std::string &ringing_peer, const std::string &member,
                           const im::SessionGuid &id, uint32_t stamp);
  void OnJoinTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp);

  // Media state.
  void UpdatePeerMediaState(const std::string &peer_id, const PeerMediaValues &values);
  void ApplyMediaUpdate(SessionState_t &session, const MediaStateUpdate &update);
  void ReannounceMediaState(SessionState_t &session);

  // Group calls.
  static const im::SessionAllocPrms &GroupAllocation(const SessionBase &session);
  const SessionState_t *FindConferenceSession() const;
  const SessionState_t *FindRingingByConference(const im::SessionGuid &id) const;
  bool IsKnownConference(const im::SessionGuid &id) const;
  void AnnouncePeerRemoved(const std::string &peer_id);
  void AnnounceAcceptedPeer(const std::string &peer_id, uint32_t timeout_sec);
  void AnnounceConferencePeers(SessionState_t &ringing);
  bool CreateConferencePeerSession(const std::string &peer_id, bool flag_a, bool flag_b,
                                   const std::string &invited_by, bool confirmed,
                                   uint32_t timeout_sec, uint32_t stamp, bool supports_group,
                                   const im::SessionAllocPrms &allocation, int call_id, bool video);
  void JoinConferencePeers(const std::string &peer_id);
  void EndConferencePeersOf(const std::string &peer_id);
  // False when the message is refused as a whole: a member message from a peer that the group
  // does not know of.
  bool ApplyGroupMembersBeforeSession(const std::string &sender, const im::SessionGuid &id,
                                      const std::string &text);
  void ApplyGroupMembersOfSession(const std::string &sender, const im::SessionGuid &id,
                                  const std::string &text);
  void AddInviteMembers(SessionState_t &session, const ConfPeerMap &members);
  void ArmMemberInviteTimer(const SessionState_t &ringing, const std::string &member,
                            const ConfPeerState &state);

  const CallEnvironment env_;
  // "voip.w", bound on first use.
  talk_base::ThreadChecker thread_checker_{"CallController"};
  std::string account_id_;
  int32_t account_type_ = 0;
  Sessions sessions_;
  SefaDuplicateFilter sefa_filter_;
  CallInputCounts input_counts_;
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_CONTROLLER_H_
