// Session timers and the media state that the transport and the media channel report.
#include "libvoip/voip2/call_controller.h"

#include <ctime>

#include "base/time_utils.h"
#include "libvoip/voip2/call_rules.h"
#include "libvoip/voip2/config.h"

namespace voip2 {
namespace {

// Timer callbacks and reports about a peer's media meet here and either end the peer's session or
// change its media state. A timer first checks that the session it was armed for is still in the
// state it was waiting on. A media report copies the session's current values, replaces its own
// fields and hands the set to UpdatePeerMediaState, which has the session work out what changed.
// ApplyMediaUpdate then carries the difference to the codecs, reconnect timer, layout, host events
// and sound. The telephone gateway's signals are instead turned into the decline and accept
// handling of an ordinary peer.
constexpr int kLayoutConnected = 7;
constexpr int kLayoutConnecting = 6;

} // namespace

// The id and stamp were fixed when the timer was armed. A call to the same peer may have ended and
// another begun since, so finding a session by peer alone is not enough to end it.
void CallController::OnAcceptTimer(const std::string &peer_id, const im::SessionGuid &id,
                                   uint32_t stamp) {
  const SessionState_t *session = Find(peer_id);
  if (!session || !session->AcceptTimerApplies(id, stamp))
    return;
  // The group hears of the removal while the peer's session still exists; the session is ended
  // afterwards.
  group_.AnnouncePeerRemoved(peer_id);
  RemoveAndEnd(peer_id, kEndAcceptTimeout, true, true);
}

void CallController::OnRingTimer(const std::string &peer_id, const im::SessionGuid &id,
                                 uint32_t stamp) {
  const SessionState_t *session = Find(peer_id);
  if (session && session->RingTimerApplies(id, stamp))
    RemoveAndEnd(peer_id, kEndRingTimeout, true, true);
}

// The change count is the one the media state had when the timer was armed. A peer that dropped
// and came back has moved on from it, so the old timer must not end the call.
void CallController::OnConnectTimer(const std::string &peer_id, const im::SessionGuid &id,
                                    uint32_t change_count, uint32_t stamp) {
  const SessionState_t *session = Find(peer_id);
  // Left unset on purpose: it is read only after ConnectTimerEndCode has returned true and filled
  // it in.
  SessionEndCode code;
  if (session && session->ConnectTimerEndCode(id, change_count, stamp, &code))
    RemoveAndEnd(peer_id, code, true, true);
}

void CallController::OnConnectionState(const std::string &peer_id, voip::ConnectionState audio,
                                       voip::ConnectionState video) {
  thread_checker_.Check(__func__);
  const SessionState_t *session = Find(peer_id);
  if (!session)
    return;
  // The update takes a complete set of values, so the report starts from the current ones and
  // leaves the ZRTP and remote media fields as they were.
  PeerMediaValues values = session->media.values();
  values.audio_path = audio;
  values.video_path = video;
  UpdatePeerMediaState(peer_id, values);
}

void CallController::OnZrtpState(const std::string &peer_id, voip::ZrtpSession::ZrtpState state) {
  thread_checker_.Check(__func__);
  const SessionState_t *session = Find(peer_id);
  if (!session)
    return;
  PeerMediaValues values = session->media.values();
  values.zrtp = state;
  UpdatePeerMediaState(peer_id, values);
}

void CallController::OnRemoteMedia(const std::string &peer_id, bool audio_on, bool video_on) {
  thread_checker_.Check(__func__);
  const SessionState_t *session = Find(peer_id);
  if (!session)
    return;
  PeerMediaValues values = session->media.values();
  values.remote_audio = audio_on;
  values.remote_video = video_on;
  UpdatePeerMediaState(peer_id, values);
}

void CallController::UpdatePeerMediaState(const std::string &peer_id,
                                          const PeerMediaValues &values) {
  SessionState_t *session = FindSession(peer_id);
  if (!session)
    return;
  const MediaStateUpdate update = session->media.Update(values, session->state() == kSessionActive);
  // This must come before ApplyMediaUpdate, which may end the session and leave the pointer
  // dangling. It also runs for a session that is not active, where ApplyMediaUpdate returns at
  // once.
  session->SetRemoteVideoVisible(values.remote_video);
  ApplyMediaUpdate(*session, update);
}

void CallController::ReannounceMediaState(SessionState_t &session) {
  ApplyMediaUpdate(session, session.media.Reannounce(session.state() == kSessionActive));
}

void CallController::ApplyMediaUpdate(SessionState_t &session, const MediaStateUpdate &update) {
  if (!update.active)
    return;
  // A copy, because RemoveAndEnd below can destroy the session that owns the string, and the timer
  // task needs a peer id of its own.
  const std::string peer_id = session.peer_id();
  // Codecs are activated before the layout or the host hears of the connection. If that fails the
  // call ends here, and the session must not be touched after it.
  if (update.connected_changed && update.connected && env_.codec &&
      !env_.codec->ActivatePeer(peer_id))
    return RemoveAndEnd(peer_id, kEndSignalingFailed, true, true);
  const im::SessionGuid id = session.active.session_id;
  if (update.arm_reconnect_timer) {
    // Copied out so that the task holds the values of this moment; OnConnectTimer compares them
    // with the session found when it fires.
    const uint32_t count = update.change_count;
    const uint32_t stamp = session.active.active_stamp;
    PostTimer(config::Config::Instance().call_reconnect_timeout_sec,
              [this, peer_id, id, count, stamp] { OnConnectTimer(peer_id, id, count, stamp); });
  }
  if (update.video_receive_changed)
    session.SetVideoReceive(update.video_receive_on);
  if (update.connected_changed && env_.layout)
    env_.layout->SetPeerState(peer_id, update.connected ? kLayoutConnected : kLayoutConnecting);
  if (env_.layout && update.remote_audio_reported)
    env_.layout->SetPeerVideoParam(peer_id, session.media.values().remote_audio);
  if (env_.layout && update.remote_video_reported)
    env_.layout->SetPeerVideoSize(peer_id, session.media.values().remote_video,
                                  session.IsMediaConnected());
  for (SessionEvent event : update.events)
    Event(session, id, event);
  UpdateSound(peer_id, update.sound_state);
  if (env_.sound) {
    // Worked out over the whole session list and not from this peer alone: if one active peer
    // turns its video off while another still sends, the result stays true.
    bool video_call = false;
    for (const auto &entry : sessions_)
      video_call |=
          entry.second->state() == kSessionActive && entry.second->media.values().remote_video;
    env_.sound->SetVideoCall(video_call);
  }
}

void CallController::ReportCameraStopped() {
  thread_checker_.Check(__func__);
  for (const auto &entry : sessions_) {
    const SessionState_t &session = static_cast<const SessionState_t &>(*entry.second);
    // The host is told once, through the first active session in the map's order, and not once per
    // peer. Without an active session nothing is reported.
    if (session.state() == kSessionActive)
      return Event(session, session.active.session_id, kEventCameraStopped);
  }
}

void CallController::OnConnectionQuality(const std::string &peer_id, int32_t quality) {
  thread_checker_.Check(__func__);
  const SessionState_t *session = Find(peer_id);
  SessionEvent event;
  if (session && QualityEvent(quality, &event))
    Event(*session, session->active.session_id, event);
}

void CallController::OnRemoteStreamValue(const std::string &peer_id, uint32_t value) {
  thread_checker_.Check(__func__);
  if (SessionState_t *session = FindSession(peer_id))
    session->SetRemoteSsrc(value);
}

void CallController::OnLocalDescriptionChanged(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  SessionState_t *session = FindSession(peer_id);
  if (session && session->state() == kSessionActive)
    SendTransportMsg(*session, session->active.session_id,
                     env_.transport->GetLocalDescription(peer_id, false));
}

// The name is four characters without a terminating null, so it must not be read as a C string.
void CallController::OnRtcpApp(const std::string &peer_id, const char name[4],
                               const std::string &data) {
  thread_checker_.Check(__func__);
  const SessionState_t *session = Find(peer_id);
  if (!session || !session->pstn() ||
      (session->state() != kSessionCalling && session->state() != kSessionActive))
    return;
  // The signal carries no session id, so the current one is used; it is copied before a handler
  // can end the session.
  const im::SessionGuid id = session->CurrentSessionId();
  const PstnGatewaySignal signal = ReadPstnGatewaySignal(name, data);
  if (signal.kind == PstnGatewaySignal::kDecline)
    HandleDecline(peer_id, static_cast<uint32_t>(std::time(nullptr)), id, std::string(),
                  signal.reason);
  else if (signal.kind == PstnGatewaySignal::kAccept)
    HandleAccept(peer_id, id, std::string(), false);
}

} // namespace voip2
