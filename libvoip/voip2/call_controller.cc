// Sessions, their signalling and ending, outgoing calls and the user's call control.
#include "libvoip/voip2/call_controller.h"

#include <utility>

#include "base/time_utils.h"
#include "libvoip/voip2/call_rules.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/os_permission_checker.h"
#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/session_signaling.h"

namespace voip2 {
namespace {

SessionState_t &As(SessionBase &session) { return static_cast<SessionState_t &>(session); }

// Sound states of the call flow.
constexpr int32_t kSoundCalling = 0;
constexpr int32_t kSoundTransportReady = 1;
constexpr int32_t kSoundPeerRinging = 2;

// Layout modes and peer states.
constexpr int kLayoutOutgoing = 0;
constexpr int kLayoutMask = 7;
constexpr int kLayoutPeerReady = 1;
constexpr int kLayoutPeerRinging = 2;
constexpr int kLayoutConnected = 7;
constexpr int kLayoutConnecting = 6;

const config::Config &Settings() { return config::Config::Instance(); }

void ReportPermissions(voip::call_stat::CallStatInt &stat) {
  OsPermissionChecker &checker = OsPermissionChecker::Instance();
  stat.OnPermissionStatus1(checker.FirstPermissionStatus());
  stat.OnPermissionStatus2(checker.SecondPermissionStatus());
}

} // namespace

CallController::CallController(CallEnvironment environment) : env_(std::move(environment)) {}

CallController::~CallController() {
  while (!sessions_.empty())
    RemoveAndEnd(sessions_.begin()->first, kEndLocalHangup, false, false);
}

void CallController::SetAccount(const std::string &account_id, int32_t account_type) {
  thread_checker_.Check(__func__);
  account_id_ = account_id;
  account_type_ = account_type;
}

LumoChannel *CallController::MaskChannel() {
  SessionState_t *session = FindSession(kMaskPeerId);
  return session ? session->mask_channel() : nullptr;
}

SessionState_t *CallController::FindSession(const std::string &peer_id) {
  auto it = sessions_.find(peer_id);
  return it == sessions_.end() ? nullptr : &As(*it->second);
}

const SessionState_t *CallController::Find(const std::string &peer_id) const {
  auto it = sessions_.find(peer_id);
  return it == sessions_.end() ? nullptr : &static_cast<const SessionState_t &>(*it->second);
}

void CallController::Event(const SessionState_t &session, const im::SessionGuid &id, int32_t code) {
  if (env_.session_event)
    env_.session_event(session.account_id(), session.peer_id(), id.ToString(), code);
}

void CallController::SetSound(const std::string &peer_id, int32_t state) {
  if (env_.sound && !IsMaskPeer(peer_id))
    env_.sound->SetPeerSoundState(peer_id, static_cast<SoundEvent>(state));
}

void CallController::UpdateSound(const std::string &peer_id, int32_t state) {
  if (env_.sound && !IsMaskPeer(peer_id))
    env_.sound->UpdatePeerSoundState(peer_id, static_cast<SoundEvent>(state));
}

void CallController::PostTimer(uint32_t seconds, std::function<void()> task) {
  if (env_.post_delayed)
    env_.post_delayed(static_cast<int>(seconds * 1000), std::move(task));
}

int CallController::LookupCall(const std::string &peer_id, const im::SessionGuid &id) const {
  auto *stat = Stat();
  return stat ? stat->LookupCall(peer_id, id.data(), im::SessionGuid::kSize)
              : voip::call_stat::CallStatInt::kNoCall;
}

std::unique_ptr<SessionState_t> CallController::MakeSession(SessionStateValue state,
                                                            const std::string &peer_id, bool pstn,
                                                            uint32_t call_id) {
  SessionChannel channel;
  if (IsMaskPeer(peer_id) && env_.make_mask_channel)
    channel.mask = env_.make_mask_channel();
  else if (!IsMaskPeer(peer_id) && env_.make_media_channel)
    channel.media = env_.make_media_channel(peer_id, call_id, pstn);
  auto session =
      SessionState_t::Create(state, env_.writer_sink, account_id_, peer_id, pstn, account_type_,
                             call_id, env_.early_media, std::move(channel));
  if (!session) {
    if (auto *stat = Stat())
      stat->OnCallEnded(static_cast<int>(call_id), kEndCreateFailed);
  }
  return session;
}

// Session signalling.

void CallController::SendIceConfigRequest(SessionState_t &session, const im::SessionGuid &id) {
  session.writer().WriteIceConfigRequest(PstnNumber(session.peer_id()), id, session.pstn());
  if (auto *stat = Stat())
    stat->OnIceConfigRequested(static_cast<int>(session.call_id()));
}

void CallController::SendInvite(SessionState_t &session, const im::SessionGuid &id,
                                const std::string &text, const im::SessionAllocPrms &allocation,
                                bool video) {
  session.writer().WriteInvite(session.writer_peer, id, text, allocation, video);
  if (auto *stat = Stat()) {
    stat->OnSessionGuid(static_cast<int>(session.call_id()), id.data());
    stat->OnInviteSent(static_cast<int>(session.call_id()), video, text);
  }
}

void CallController::SendAccept(SessionState_t &session, const im::SessionGuid &id,
                                const std::string &text, bool video) {
  session.writer().WriteAccept(session.writer_peer, id, text, video);
  auto *stat = Stat();
  if (stat && LookupCall(session.peer_id(), id) == static_cast<int>(session.call_id()))
    stat->OnAnswerSent(static_cast<int>(session.call_id()), voip::call_stat::kAnswerAccepted, video,
                       text);
}

void CallController::SendDecline(SessionState_t &session, const im::SessionGuid &id,
                                 const std::string &text, bool busy) {
  if (IsMaskPeer(session.peer_id()))
    return;
  if (session.pstn()) {
    // The telephone gateway hears a hang-up as RTCP BYE packets on the media path; several,
    // since any one of them may be lost.
    static const char kBye[4] = {'B', 'Y', 'E', ' '};
    for (int i = 0; i < 5; ++i)
      env_.transport->SendRtcpApp(session.peer_id(), 0, kBye, id.data(), im::SessionGuid::kSize);
  } else {
    session.writer().WriteDecline(session.writer_peer, id, text, busy);
  }
  auto *stat = Stat();
  if (stat && LookupCall(session.peer_id(), id) == static_cast<int>(session.call_id()))
    stat->OnAnswerSent(static_cast<int>(session.call_id()),
                       busy ? voip::call_stat::kAnswerBusy : voip::call_stat::kAnswerDeclined,
                       false, text);
}

void CallController::SendTransportMsg(SessionState_t &session, const im::SessionGuid &id,
                                      const std::string &text) {
  session.writer().WriteTransportMsg(session.writer_peer, id, text);
  if (auto *stat = Stat())
    stat->OnTransportMsgSent(static_cast<int>(session.call_id()), text);
}

// Ending.

void CallController::RemoveAndEnd(const std::string &peer_id, SessionEndCode code, bool with_id,
                                  bool send_decline) {
  auto it = sessions_.find(peer_id);
  if (it == sessions_.end())
    return;
  std::unique_ptr<SessionState_t> session(&As(*it->second.release()));
  sessions_.erase(it);
  EndSession(std::move(session), code, with_id, send_decline);
}

void CallController::EndSession(std::unique_ptr<SessionState_t> session, SessionEndCode code,
                                bool with_id, bool send_decline) {
  const std::string peer_id = session->peer_id();
  const bool was_active = session->state() == kSessionActive;
  const im::SessionGuid id = with_id ? session->CurrentSessionId() : im::SessionGuid();
  if (env_.sound && !IsMaskPeer(peer_id))
    env_.sound->EndPeerSoundState(peer_id, code);
  if (env_.layout)
    env_.layout->RemovePeer(peer_id, code, was_active);
  if (with_id && send_decline)
    SendDecline(*session, id, BuildAlreadyInvitedSignaling(false), code == kEndLocalBusy);
  // The peer ended the call: what we still had queued for it would only confuse it.
  if (with_id && code >= kEndPeerDeclined && code <= kEndPeerDeclinedOther && env_.drop_queued)
    env_.drop_queued(std::string(reinterpret_cast<const char *>(id.data()), im::SessionGuid::kSize),
                     session->writer_peer);
  Event(*session, id, code);
  if (LumoChannel *mask = session->mask_channel()) {
    if (env_.mask_session_ending)
      env_.mask_session_ending(*mask);
  }
  session->StopChannel();
  env_.transport->DestroyTransport(peer_id);
  const uint32_t call_id = session->call_id();
  session.reset();
  if (auto *stat = Stat()) {
    ReportPermissions(*stat);
    stat->OnCallEnded(static_cast<int>(call_id), code);
  }
  if (was_active)
    group_.EndConferencePeersOf(peer_id);
  if (env_.codec)
    env_.codec->RemovePeer(peer_id);
  if (sessions_.empty()) {
    if (env_.display)
      env_.display->SetActive(false);
    if (env_.os_monitor)
      env_.os_monitor->Stop();
  }
  SessionsChanged();
}

// Outgoing calls.

void CallController::StartCall(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  if (FindSession(peer_id))
    return;
  for (const auto &entry : sessions_) {
    const SessionBase &session = *entry.second;
    if (session.state() == kSessionRinging && session.ringing.group_peers.count(peer_id))
      return;
  }
  const bool mask = IsMaskPeer(peer_id);
  if (mask) {
    std::vector<std::string> peers;
    for (const auto &entry : sessions_)
      peers.push_back(entry.first);
    for (const std::string &peer : peers)
      Decline(peer, false, false);
  } else if (FindSession(kMaskPeerId)) {
    RemoveAndEnd(kMaskPeerId, kEndLocalHangup, true, false);
  }
  if (env_.os_monitor) {
    bool out = false;
    env_.os_monitor->Start(&out, !mask && env_.os_monitor_option && env_.os_monitor_option());
    if (env_.sound)
      env_.sound->SetOsFlag(out);
  }
  SetSound(peer_id, kSoundCalling);
  auto *stat = Stat();
  const uint32_t call_id = stat ? static_cast<uint32_t>(stat->CreateOutgoingCall(peer_id)) : 0;

  im::SessionGuid id;
  const SessionState_t *joined = mask ? nullptr : group_.FindConferenceSession();
  if (IsGroupChatPeer(peer_id))
    id.FromNumericId(peer_id);
  else if (joined)
    id = joined->CurrentSessionId();
  else if (account_type_ == kAccountNative)
    id.Generate();
  const bool local_video = env_.video_sent && env_.video_sent();
  if (env_.session_event)
    env_.session_event(account_id_, peer_id, id.ToString(), kEventOutgoingStarted + local_video);

  std::unique_ptr<SessionState_t> created =
      MakeSession(kSessionAllocating, peer_id, IsPstnPeer(peer_id), call_id);
  if (!created) {
    if (env_.sound && !mask)
      env_.sound->EndPeerSoundState(peer_id, kEndCreateFailed);
    if (env_.session_event)
      env_.session_event(account_id_, peer_id, id.ToString(), kEndCreateFailed);
    return;
  }
  SessionState_t &session = *created;
  session.outgoing_peer = peer_id;
  session.start_stamp = talk_base::Time();
  session.allocating_id = id;
  bool have_allocation = false;
  im::SessionAllocPrms allocation;
  if (IsGroupChatPeer(peer_id)) {
    allocation.relay_id = id;
    have_allocation = true;
  } else if (joined) {
    allocation = group_.GroupAllocation(*joined);
    have_allocation = true;
  }
  sessions_[peer_id] = std::move(created);
  SessionsChanged();
  if (mask && env_.turn_video_on)
    env_.turn_video_on();
  if (env_.layout)
    env_.layout->AddPeer(peer_id, mask || (local_video && !IsGroupChatPeer(peer_id)),
                         mask ? kLayoutMask : kLayoutOutgoing, nullptr);
  if (env_.display && !mask)
    env_.display->SetActive(true);

  if (mask) {
    session.active = SessionBase::ActiveBlock();
    session.active.active_stamp = talk_base::Time();
    session.active.remote_video = true;
    session.active.confirmed = true;
    session.SetState(kSessionActive);
    ApplyLocalMediaToSession(session);
    SessionsChanged();
    if (!SetupSessionMedia(session, false, false, im::SessionAllocPrms()))
      RemoveAndEnd(peer_id, kEndMediaSetupFailed, true, true);
    return;
  }
  if (have_allocation)
    return PostApplyAllocation(peer_id, allocation);
  if (account_type_ == kAccountNative && env_.native_allocation && !env_.native_allocation()) {
    im::SessionAllocPrms empty;
    empty.relay_id = id;
    return PostApplyAllocation(peer_id, empty);
  }
  SendIceConfigRequest(session, id);
  const uint32_t stamp = session.start_stamp;
  PostTimer(Settings().call_alloc_timeout_sec,
            [this, peer_id, stamp] { RetryAllocation(peer_id, stamp, 0); });
}

void CallController::RetryAllocation(const std::string &peer_id, uint32_t stamp, uint32_t tries) {
  SessionState_t *session = FindSession(peer_id);
  if (!session || !session->AllocTimerApplies(stamp))
    return;
  const AllocationRetry retry = AllocationRetryFor(
      tries, Settings().call_alloc_timeout_count, session->pstn(),
      static_cast<AccountType>(account_type_), env_.message_acks && env_.message_acks());
  if (retry.fail) {
    if (auto *stat = Stat())
      stat->OnAllocationResult(static_cast<int>(session->call_id()), true);
    return RemoveAndEnd(peer_id, kEndAllocationFailed, false, false);
  }
  if (retry.send_request)
    SendIceConfigRequest(*session, session->allocating_id);
  PostTimer(Settings().call_alloc_timeout_sec,
            [this, peer_id, stamp, tries] { RetryAllocation(peer_id, stamp, tries + 1); });
}

void CallController::PostApplyAllocation(const std::string &peer_id,
                                         const im::SessionAllocPrms &allocation) {
  if (env_.post_delayed)
    env_.post_delayed(0, [this, peer_id, allocation] { ApplyAllocation(peer_id, allocation); });
}

void CallController::ApplyAllocation(const std::string &peer_id,
                                     const im::SessionAllocPrms &allocation) {
  SessionState_t *session = FindSession(peer_id);
  if (!session || session->state() != kSessionAllocating)
    return;
  session->calling.allocation = allocation;
  session->calling.session_id = allocation.relay_id;
  session->calling.ringing = false;
  session->calling.contacted = session->pstn();
  session->calling.invite_stamp = talk_base::Time();
  session->SetState(kSessionCalling);
  if (!SetupSessionMedia(*session, true, true, session->calling.allocation))
    RemoveAndEnd(peer_id, kEndMediaSetupFailed, true, false);
}

bool CallController::SetupSessionMedia(SessionState_t &session, bool flag_a, bool flag_b,
                                       const im::SessionAllocPrms &allocation) {
  if (auto *stat = Stat())
    ReportPermissions(*stat);
  if (env_.codec)
    env_.codec->AddPeer(session.peer_id(), session.pstn());
  if (IsMaskPeer(session.peer_id())) {
    if (env_.layout)
      env_.layout->SetPeerState(session.peer_id(), kLayoutPeerReady);
  } else if (!env_.transport->CreateTransport(session.peer_id(), &session,
                                              static_cast<int>(session.call_id()), session.pstn(),
                                              flag_b, allocation, flag_a)) {
    return false;
  }
  return session.StartChannel();
}

void CallController::OnTransportReady(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  SessionState_t *session = FindSession(peer_id);
  if (!session || session->state() != kSessionCalling)
    return;
  UpdateSound(peer_id, kSoundTransportReady);
  if (env_.layout)
    env_.layout->SetPeerState(peer_id, kLayoutPeerReady);
  env_.transport->EnablePeerChannels(peer_id);
  const im::SessionGuid id = session->calling.session_id;
  if (session->pstn()) {
    if (auto *stat = Stat())
      stat->OnSessionGuid(static_cast<int>(session->call_id()), id.data());
  } else {
    const bool local_video = env_.video_sent && env_.video_sent();
    const std::string text =
        BuildInviteSignaling(sessions_, peer_id, env_.transport->GetLocalDescription(peer_id, true),
                             Settings().call_accept_timeout_sec, true);
    SendInvite(*session, id, text, session->calling.allocation, local_video);
    session->calling.contacted = true;
    // The group learns of the new peer.
    const std::string invited =
        BuildInvitedPeerSignaling(session, Settings().call_accept_timeout_sec, local_video);
    for (auto &entry : sessions_) {
      SessionState_t &other = As(*entry.second);
      if (&other == session || IsMaskPeer(entry.first) || other.state() == kSessionAllocating ||
          other.state() == kSessionRinging ||
          (other.state() == kSessionCalling && !other.calling.contacted))
        continue;
      SendTransportMsg(other, session->calling.allocation.relay_id, invited);
    }
  }
  const uint32_t stamp = session->calling.invite_stamp;
  PostTimer(Settings().call_accept_timeout_sec,
            [this, peer_id, id, stamp] { OnAcceptTimer(peer_id, id, stamp); });
}

void CallController::HandleAccept(const std::string &peer_id, const im::SessionGuid &id,
                                  const std::string &text, bool video) {
  if (auto *stat = Stat())
    stat->OnAnswerReceived(LookupCall(peer_id, id), voip::call_stat::kAnswerAccepted, video, text);
  SessionState_t *session = FindSession(peer_id);
  if (!session) {
    ++input_counts_.unexpected;
    return;
  }
  if (FindSession(kMaskPeerId))
    RemoveAndEnd(kMaskPeerId, kEndLocalHangup, false, false);
  if ((session->state() == kSessionCalling && session->calling.session_id == id) ||
      (session->state() == kSessionActive && session->active.session_id == id &&
       !session->active.accept_handled))
    ActivateOutgoingSession(*session, video, text, true);
  else
    ++input_counts_.unexpected;
}

void CallController::HandleRinging(const std::string &peer_id, const im::SessionGuid &id) {
  if (auto *stat = Stat())
    stat->OnRingingReceived(LookupCall(peer_id, id));
  SessionState_t *session = FindSession(peer_id);
  if (!session || session->state() != kSessionCalling || !session->calling.contacted ||
      session->calling.ringing)
    return;
  session->calling.ringing = true;
  UpdateSound(peer_id, kSoundPeerRinging);
  if (env_.layout)
    env_.layout->SetPeerState(peer_id, kLayoutPeerRinging);
}

void CallController::OnEarlyMedia(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  SessionState_t *session = FindSession(peer_id);
  if (!session || session->state() != kSessionCalling)
    return;
  if (auto *stat = Stat())
    stat->OnEarlyMedia(static_cast<int>(session->call_id()), 0);
  ActivateOutgoingSession(*session, false, std::string(), false);
}

void CallController::ActivateOutgoingSession(SessionState_t &session, bool remote_video,
                                             const std::string &text, bool accept_received) {
  const bool was_handled_active =
      session.state() == kSessionActive && session.active.accept_handled;
  uint32_t timeout = Settings().call_first_connect_timeout_sec;
  const bool has_timeout = SignalingDataReader::GetTimeoutSec(text, &timeout);
  if (!has_timeout)
    timeout = Settings().call_first_connect_timeout_sec;
  if (session.state() == kSessionCalling) {
    session.active.allocation = session.calling.allocation;
    session.active.session_id = session.calling.session_id;
  }
  session.active.active_stamp = talk_base::Time();
  session.active.connect_timeout_sec = timeout;
  session.active.remote_video = remote_video;
  session.active.confirmed = true;
  // Peers that answer without a time-out are older clients without group calls.
  session.active.supports_group = !(accept_received && !has_timeout);
  session.active.joined = false;
  session.active.invited_by.clear();
  session.active.accept_handled = accept_received;
  session.SetState(kSessionActive);
  ApplyLocalMediaToSession(session);
  SessionsChanged();

  const std::string peer_id = session.peer_id();
  const im::SessionGuid id = session.active.session_id;
  if (!session.active.supports_group)
    Event(session, id, kEventNoGroupSupport);
  group_.AnnounceAcceptedPeer(peer_id, timeout);
  if (!text.empty())
    session.pending_signaling.push_back(text);
  while (!session.pending_signaling.empty()) {
    const std::string pending = session.pending_signaling.front();
    session.pending_signaling.pop_front();
    if (!ApplyRemoteSignaling(peer_id, pending))
      return RemoveAndEnd(peer_id, kEndSignalingFailed, true, true);
  }
  const bool connected = session.IsMediaConnected();
  if (!was_handled_active)
    UpdateSound(peer_id, connected                      ? kSoundConnected
                         : session.media.change_count() ? kSoundReconnecting
                                                        : kSoundConnecting);
  if (env_.layout)
    env_.layout->SetPeerState(peer_id, connected ? kLayoutConnected : kLayoutConnecting);
  Event(session, id, kEventAccepted + remote_video);
  ReannounceMediaState(session);
  if (!FindSession(peer_id))
    return;
  SendTransportMsg(session, id, env_.transport->GetLocalDescription(peer_id, true));
  ArmConnectTimer(session);
}

bool CallController::ApplyRemoteSignaling(const std::string &peer_id, const std::string &text) {
  env_.transport->OnRemoteSignalingData(peer_id, text);
  if (env_.codec && !env_.codec->UpdatePeerCodecs(peer_id, text))
    return false;
  if (env_.codec)
    env_.codec->UpdatePeerMbm(peer_id, text);
  return true;
}

void CallController::ArmConnectTimer(const SessionState_t &session) {
  const std::string peer_id = session.peer_id();
  const im::SessionGuid id = session.active.session_id;
  const uint32_t count = session.media.change_count();
  const uint32_t stamp = session.active.active_stamp;
  PostTimer(session.active.connect_timeout_sec,
            [this, peer_id, id, count, stamp] { OnConnectTimer(peer_id, id, count, stamp); });
}

void CallController::SetAudioSend(SessionState_t &session, bool on) {
  auto *stat = Stat();
  if (session.SetAudioSend(on) && stat)
    stat->OnAudioSendChanged(static_cast<int>(session.call_id()), on);
}

void CallController::SetVideoSend(SessionState_t &session, bool on) {
  auto *stat = Stat();
  if (session.SetVideoSend(on) && stat)
    stat->OnVideoSendChanged(static_cast<int>(session.call_id()), on);
}

void CallController::ApplyLocalMediaToSession(SessionState_t &session) {
  SetAudioSend(session, env_.audio_sent && env_.audio_sent());
  SetVideoSend(session, env_.video_sent && env_.video_sent());
  session.SetRemoteVideoVisible(session.media.values().remote_video);
}

void CallController::ApplySending(bool audio_changed, bool video_changed) {
  thread_checker_.Check(__func__);
  const bool audio = env_.audio_sent && env_.audio_sent();
  const bool video = env_.video_sent && env_.video_sent();
  for (auto &entry : sessions_) {
    // A call that is not answered yet sends nothing: it starts sending when it turns active.
    if (entry.second->state() != kSessionActive)
      continue;
    if (video_changed)
      SetVideoSend(As(*entry.second), video);
    if (audio_changed)
      SetAudioSend(As(*entry.second), audio);
  }
}

// The user's call control.

void CallController::Accept(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  SessionState_t *session = FindSession(peer_id);
  if (!session || session->state() != kSessionRinging || session->ringing.accepted)
    return;
  StopAll();
  session = FindSession(peer_id);
  if (!session)
    return;
  if (auto *stat = Stat())
    stat->OnCallAccepted(static_cast<int>(session->call_id()));
  if (session->state() != kSessionRinging)
    return;
  session->ringing.accepted = true;
  session->ringing.accept_stamp = talk_base::Time();
  session->active.allocation = session->ringing.allocation;
  session->active.session_id = session->ringing.session_id;
  session->active.connect_timeout_sec = Settings().call_first_connect_timeout_sec;
  session->active.active_stamp = talk_base::Time();
  session->active.remote_video = session->ringing.video_offered;
  session->active.confirmed = true;
  session->active.supports_group = session->ringing.group_invite;
  session->active.joined = true;
  session->active.invited_by.clear();
  session->SetState(kSessionActive);
  ApplyLocalMediaToSession(*session);
  SessionsChanged();

  const bool connected = session->IsMediaConnected();
  UpdateSound(peer_id, connected                       ? kSoundConnected
                       : session->media.change_count() ? kSoundReconnecting
                                                       : kSoundConnecting);
  if (env_.layout) {
    env_.layout->SetPeerVideoParam(peer_id, true);
    env_.layout->SetPeerVideoSize(peer_id, session->active.remote_video, connected);
    env_.layout->SetPeerState(peer_id, connected ? kLayoutConnected : kLayoutConnecting);
  }
  if (!ApplyRemoteSignaling(peer_id, session->ringing.signaling)) {
    // The ringing id is the active id now.
    return RemoveAndEnd(peer_id, kEndSignalingFailed, true, true);
  }
  const im::SessionGuid id = session->active.session_id;
  const bool local_video = env_.video_sent && env_.video_sent();
  const std::string answer =
      BuildAcceptSignaling(session->active.connect_timeout_sec, session->ringing.fast_connect,
                           env_.transport->GetLocalDescription(peer_id, true));
  SendAccept(*session, id, answer, local_video);
  SendTransportMsg(*session, id, answer);
  Event(*session, id, kEventWeAccepted + local_video);
  ReannounceMediaState(*session);
  session = FindSession(peer_id);
  if (!session)
    return;
  ArmConnectTimer(*session);
  group_.JoinConferencePeers(peer_id);
}

void CallController::Decline(const std::string &peer_id, bool busy, bool announce) {
  thread_checker_.Check(__func__);
  SessionState_t *session = FindSession(peer_id);
  if (!session)
    return;
  if (auto *stat = Stat())
    stat->OnCallDeclined(static_cast<int>(session->call_id()));
  if (announce && (session->state() == kSessionActive ||
                   (session->state() == kSessionCalling && session->calling.contacted)))
    group_.AnnouncePeerRemoved(peer_id);
  const LocalDecline decline = LocalDeclineFor(*session, busy);
  RemoveAndEnd(peer_id, decline.code, decline.with_id, decline.send_decline);
}

void CallController::StopAll() {
  thread_checker_.Check(__func__);
  if (FindSession(kMaskPeerId))
    RemoveAndEnd(kMaskPeerId, kEndLocalHangup, false, false);
  std::vector<std::string> peers;
  for (const auto &entry : sessions_) {
    const SessionBase &session = *entry.second;
    if (session.state() == kSessionRinging && !session.ringing.accepted)
      continue;
    peers.push_back(entry.first);
  }
  for (const std::string &peer : peers)
    Decline(peer, false, false);
}

void CallController::SendDtmf(const std::string &peer_id, int code, int value_a, int value_b) {
  thread_checker_.Check(__func__);
  SessionState_t *session = FindSession(peer_id);
  if (!session || !session->pstn() ||
      (session->state() != kSessionCalling && session->state() != kSessionActive))
    return;
  if (env_.voice && session->voice_channel() >= 0)
    env_.voice->SendTelephoneEvent(session->voice_channel(), code);
  if (env_.sound)
    env_.sound->PlayDtmfTone(code, value_a, value_b);
}

std::vector<std::string> CallController::SessionPeers(const std::string &peer_id) const {
  std::vector<std::string> peers;
  const SessionState_t *session = Find(peer_id);
  if (session && session->state() == kSessionRinging)
    for (const auto &member : session->ringing.group_peers)
      peers.push_back(member.first);
  return peers;
}

std::string CallController::Sas(const std::string &peer_id) const {
  const SessionState_t *session = Find(peer_id);
  if (!session || session->media.values().zrtp != voip::ZrtpSession::kZrtpSecure)
    return std::string();
  return env_.transport->GetPeerSas(peer_id);
}

} // namespace voip2
