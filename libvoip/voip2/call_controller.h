// The call flow of the engine: the session map keyed by peer id, outgoing calls with their relay
// allocation, incoming signalling, the user's call control, the session timers, the media state
// and group calls (their own class, which asks the flow for its sessions). Owned by the engine
// object and used only on "voip.w"; every timer is a delayed task on that thread that checks the
// session's state, id and stamp when it fires.
#ifndef LIBVOIP_VOIP2_CALL_CONTROLLER_H_
#define LIBVOIP_VOIP2_CALL_CONTROLLER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/thread_checker.h"
#include "libvoip/voip2/call_environment.h"
#include "libvoip/voip2/group_call.h"
#include "libvoip/voip2/incoming_signaling.h"
#include "libvoip/voip2/protocol/conf_peer.h"
#include "libvoip/voip2/protocol/protocol_reader_result.h"
#include "libvoip/voip2/session_state.h"

namespace voip2 {

class CallController final : private GroupCallHost, private IncomingCallHandler {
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
  const SessionState_t *Find(const std::string &peer_id) const override;
  // The masks session's channel; null without that session.
  LumoChannel *MaskChannel();
  std::vector<std::string> SessionPeers(const std::string &peer_id) const;
  std::string Sas(const std::string &peer_id) const;
  const CallInputCounts &input_counts() const { return input_counts_; }

private:
  using Sessions = SessionMap<SessionBase>;

  const std::string &account_id() const override { return account_id_; }
  voip::call_stat::CallStatInt *Stat() const override {
    return env_.call_stat ? env_.call_stat() : nullptr;
  }
  void SessionsChanged() const override {
    if (env_.sessions_changed)
      env_.sessions_changed();
  }
  SessionState_t *FindSession(const std::string &peer_id) override;
  void Event(const SessionState_t &session, const im::SessionGuid &id, int32_t code) override;
  void SetSound(const std::string &peer_id, int32_t state) override;
  void UpdateSound(const std::string &peer_id, int32_t state) override;
  void PostTimer(uint32_t seconds, std::function<void()> task) override;
  int LookupCall(const std::string &peer_id, const im::SessionGuid &id) const;
  std::unique_ptr<SessionState_t> MakeSession(SessionStateValue state, const std::string &peer_id,
                                              bool pstn, uint32_t call_id) override;

  // Session signalling with its statistics.
  void SendIceConfigRequest(SessionState_t &session, const im::SessionGuid &id);
  void SendInvite(SessionState_t &session, const im::SessionGuid &id, const std::string &text,
                  const im::SessionAllocPrms &allocation, bool video);
  void SendAccept(SessionState_t &session, const im::SessionGuid &id, const std::string &text,
                  bool video);
  void SendDecline(SessionState_t &session, const im::SessionGuid &id, const std::string &text,
                   bool busy);
  void SendTransportMsg(SessionState_t &session, const im::SessionGuid &id,
                        const std::string &text) override;

  // Removes the peer's session from the map and ends it; nothing when it has none.
  void RemoveAndEnd(const std::string &peer_id, SessionEndCode code, bool with_id,
                    bool send_decline) override;
  void EndSession(std::unique_ptr<SessionState_t> session, SessionEndCode code, bool with_id,
                  bool send_decline);

  // Outgoing calls.
  void RetryAllocation(const std::string &peer_id, uint32_t stamp, uint32_t tries);
  void ApplyAllocation(const std::string &peer_id, const im::SessionAllocPrms &allocation);
  void PostApplyAllocation(const std::string &peer_id, const im::SessionAllocPrms &allocation);
  bool SetupSessionMedia(SessionState_t &session, bool flag_a, bool flag_b,
                         const im::SessionAllocPrms &allocation) override;
  void ActivateOutgoingSession(SessionState_t &session, bool remote_video, const std::string &text,
                               bool accept_received);
  // Hands a peer's signalling data to the transport and the codecs; false when the codecs
  // refuse it.
  bool ApplyRemoteSignaling(const std::string &peer_id, const std::string &text);
  void ArmConnectTimer(const SessionState_t &session) override;
  // When a session turns active: it sends what the local media flags send, and shows the remote
  // video as the peer has it.
  void ApplyLocalMediaToSession(SessionState_t &session) override;
  void SetAudioSend(SessionState_t &session, bool on);
  void SetVideoSend(SessionState_t &session, bool on);

  // Incoming messages.
  void HandleAllocationReply(const im::SessionAllocPrms &allocation) override;
  void HandleIceConfig(const im::SessionGuid &relay_id,
                       const im::SessionAllocPrms &allocation) override;
  void HandleInvite(const ProtocolReaderResult &message) override;
  void HandleAccept(const std::string &peer_id, const im::SessionGuid &id, const std::string &text,
                    bool video) override;
  void HandleRinging(const std::string &peer_id, const im::SessionGuid &id) override;
  void HandleDecline(const std::string &peer_id, uint32_t timestamp, const im::SessionGuid &id,
                     const std::string &text, int32_t reason) override;
  void HandleMissedCall(const std::string &peer_id, uint32_t timestamp, const im::SessionGuid &id,
                        int32_t reason) override;
  void HandleSignalingData(const std::string &peer_id, const im::SessionGuid &id,
                           const std::string &text) override;
  void SendBusyDecline(const std::string &peer_id, const im::SessionGuid &id, int call_id);

  // Timers.
  void OnAcceptTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp);
  void OnRingTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp);
  void OnConnectTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t change_count,
                      uint32_t stamp);

  // Media state.
  void UpdatePeerMediaState(const std::string &peer_id, const PeerMediaValues &values);
  void ApplyMediaUpdate(SessionState_t &session, const MediaStateUpdate &update);
  void ReannounceMediaState(SessionState_t &session);

  const CallEnvironment env_;
  // "voip.w", bound on first use.
  talk_base::ThreadChecker thread_checker_{"CallController"};
  std::string account_id_;
  int32_t account_type_ = 0;
  Sessions sessions_;
  CallInputCounts input_counts_;
  GroupCall group_{*this, env_, sessions_, input_counts_};
  IncomingSignaling incoming_{*this, input_counts_};
};

} // namespace voip2

#endif // LIBVOIP_VOIP2_CALL_CONTROLLER_H_
