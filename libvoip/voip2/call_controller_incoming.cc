// Incoming signalling, once decoded: invites, declines, missed calls, signalling data and
// allocation replies.
#include "libvoip/voip2/call_controller.h"

#include "base/time_utils.h"
#include "libvoip/voip2/call_rules.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/session_signaling.h"

namespace voip2 {
namespace {

constexpr int kLayoutIncoming = 3;
constexpr int kLayoutIncomingGroup = 5;
constexpr int32_t kSoundIncoming = 3;

} // namespace

void CallController::ReadVoipMsg(int32_t kind, const std::vector<uint8_t> &bytes,
                                 const std::string &sender) {
  thread_checker_.Check(__func__);
  incoming_.ReadVoipMsg(account_type_, kind, bytes, sender);
}

void CallController::ReadVoipBlob(const std::vector<uint8_t> &bytes) {
  thread_checker_.Check(__func__);
  incoming_.ReadVoipBlob(bytes);
}

void CallController::HandleAllocationReply(const im::SessionAllocPrms &allocation) {
  std::vector<std::string> chosen;
  if (!allocation.target.empty()) {
    const std::string peer_id = allocation.target + "@pstn";
    const SessionState_t *session = Find(peer_id);
    if (session && session->state() == kSessionAllocating)
      chosen.push_back(peer_id);
  } else {
    for (const auto &entry : sessions_)
      if (entry.second->state() == kSessionAllocating && !entry.second->pstn())
        chosen.push_back(entry.first);
  }
  for (const std::string &peer_id : chosen) {
    if (auto *stat = Stat())
      stat->OnAllocationResult(static_cast<int>(Find(peer_id)->call_id()), false);
    PostApplyAllocation(peer_id, allocation);
  }
}

void CallController::HandleIceConfig(const im::SessionGuid &relay_id,
                                     const im::SessionAllocPrms &allocation) {
  for (const auto &entry : sessions_) {
    const SessionBase &session = *entry.second;
    if (session.CurrentSessionId() != relay_id)
      continue;
    if (session.state() == kSessionAllocating)
      PostApplyAllocation(entry.first, allocation);
    else
      env_.transport->SetPeerAllocation(entry.first, allocation);
  }
}

void CallController::SendBusyDecline(const std::string &peer_id, const im::SessionGuid &id,
                                     int call_id) {
  const std::string text = BuildAlreadyInvitedSignaling(true);
  if (auto writer = ProtocolWriter::Create(account_type_, env_.writer_sink, account_id_))
    writer->WriteDecline(peer_id, id, text, true);
  if (auto *stat = Stat()) {
    stat->OnAnswerSent(call_id, voip::call_stat::kAnswerBusy, false, text);
    stat->OnCallEnded(call_id, kEndLocalBusy);
  }
}

void CallController::HandleInvite(const ProtocolReaderResult &m) {
  auto *stat = Stat();
  const int call_id = stat ? stat->CreateIncomingCall(m.peer, m.video, m.session.data(),
                                                      m.signaling_data, m.from_call_settings)
                           : 0;
  const InviteCollision collision = InviteCollisionFor(Find(m.peer), m.session);
  if (collision.ignore)
    return;
  if (collision.end_existing)
    RemoveAndEnd(m.peer, kEndPeerDeclined, collision.end_with_id, false);
  bool busy = collision.busy;
  if (!busy)
    busy = group_.IsKnownConference(m.session);
  if (busy)
    return SendBusyDecline(m.peer, m.session, call_id);
  if (env_.stop_running_snap)
    env_.stop_running_snap();

  std::unique_ptr<SessionState_t> created =
      MakeSession(kSessionRinging, m.peer, false, static_cast<uint32_t>(call_id));
  if (!created)
    return;
  SessionState_t &session = *created;
  session.ringing.peer = m.peer;
  session.ringing.session_id = m.session;
  session.ringing.allocation = m.alloc;
  // Formats whose invite carries no allocation still name the group by the session id, which is
  // the caller's relay identifier.
  if (session.ringing.allocation.relay_id.IsZero())
    session.ringing.allocation.relay_id = m.session;
  session.ringing.invite_stamp = talk_base::Time();
  session.ringing.video_offered = m.video;
  session.ringing.signaling = m.signaling_data;
  ConfPeerMap listed;
  uint32_t ring_timeout = kDefaultRingTimeoutSec;
  bool fast_connect = false;
  const bool group_read = SignalingDataReader::GetTimeoutAndFastConnect(
      m.signaling_data, &listed, &ring_timeout, &fast_connect);
  bool named_others = false;
  if (group_read) {
    listed.erase(m.peer);
    listed.erase(account_id_);
    listed.erase(kMaskPeerId);
    named_others = !listed.empty();
    session.ringing.group_invite = true;
    session.ringing.ring_timeout_sec = ring_timeout;
    session.ringing.fast_connect = fast_connect;
  }
  sessions_[m.peer] = std::move(created);
  SessionsChanged();
  group_.AddInviteMembers(session, listed);
  if (!SetupSessionMedia(session, false, false, session.ringing.allocation))
    return RemoveAndEnd(m.peer, kEndMediaSetupFailed, true, true);
  if (session.ringing.fast_connect) {
    if (!ApplyRemoteSignaling(m.peer, session.ringing.signaling))
      return RemoveAndEnd(m.peer, kEndSignalingFailed, true, true);
    session.ringing.signaling.clear();
  }
  if (env_.os_monitor) {
    bool out = false;
    env_.os_monitor->Start(&out, env_.os_monitor_option && env_.os_monitor_option());
    if (env_.sound)
      env_.sound->SetOsFlag(out);
  }
  SetSound(m.peer, kSoundIncoming);
  if (env_.layout) {
    std::list<std::string> members;
    for (const auto &member : session.ringing.group_peers)
      members.push_back(member.first);
    env_.layout->AddPeer(m.peer, m.video, named_others ? kLayoutIncomingGroup : kLayoutIncoming,
                         &members);
  }
  if (env_.display)
    env_.display->SetActive(true);
  Event(session, m.session, kEventIncoming + m.video);
  const std::string peer_id = m.peer;
  const im::SessionGuid id = m.session;
  const uint32_t stamp = session.ringing.invite_stamp;
  PostTimer(session.ringing.ring_timeout_sec,
            [this, peer_id, id, stamp] { OnRingTimer(peer_id, id, stamp); });
}

void CallController::HandleDecline(const std::string &peer_id, uint32_t timestamp,
                                   const im::SessionGuid &id, const std::string &text,
                                   int32_t reason) {
  if (auto *stat = Stat())
    stat->OnAnswerReceived(LookupCall(peer_id, id), voip::call_stat::kAnswerDeclined, false, text);
  SessionState_t *session = FindSession(peer_id);
  if (!session) {
    for (auto &entry : sessions_) {
      SessionState_t &ringing = static_cast<SessionState_t &>(*entry.second);
      if (ringing.state() == kSessionRinging && ringing.ringing.group_peers.erase(peer_id))
        group_.AnnounceConferencePeers(ringing);
    }
    // Brel tells of a call missed on another device only through its decline.
    if (account_type_ == kAccountBrel)
      HandleMissedCall(peer_id, timestamp, id, reason);
    return;
  }
  if (session->CurrentSessionId() != id) {
    ++input_counts_.unexpected;
    return;
  }
  bool already_invited = false;
  switch (session->state()) {
  case kSessionCalling:
    SignalingDataReader::GetAlreadyInvited(text, &already_invited);
    if (!already_invited)
      group_.AnnouncePeerRemoved(peer_id);
    break;
  case kSessionActive:
    if (!session->active.supports_group)
      group_.AnnouncePeerRemoved(peer_id);
    break;
  case kSessionRinging:
    break;
  default:
    ++input_counts_.unexpected;
    return;
  }
  RemoveAndEnd(peer_id, EndCodeForDecline(reason), true, false);
}

void CallController::HandleMissedCall(const std::string &peer_id, uint32_t timestamp,
                                      const im::SessionGuid &id, int32_t reason) {
  const SessionState_t *session = Find(peer_id);
  if (session && ((session->state() == kSessionRinging && session->ringing.session_id == id) ||
                  (session->state() == kSessionActive && session->active.session_id == id)))
    return HandleDecline(peer_id, timestamp, id, std::string(), reason);
  if (env_.missed_call)
    env_.missed_call(account_id_, peer_id, id.ToString(), timestamp);
}

void CallController::HandleSignalingData(const std::string &peer_id, const im::SessionGuid &id,
                                         const std::string &text) {
  if (!group_.ApplyGroupMembersBeforeSession(peer_id, id, text))
    return;
  const int call_id = LookupCall(peer_id, id);
  auto *stat = Stat();
  if (stat && call_id != voip::call_stat::CallStatInt::kNoCall)
    stat->OnTransportMsgReceived(call_id, text);
  SessionState_t *session = FindSession(peer_id);
  if (!session) {
    ++input_counts_.unexpected;
    return;
  }
  group_.ApplyGroupMembersOfSession(peer_id, id, text);
  session = FindSession(peer_id);
  if (!session)
    return;
  if (session->state() == kSessionCalling && session->calling.session_id == id) {
    if (!text.empty())
      session->pending_signaling.push_back(text);
  } else if (session->state() == kSessionActive && session->active.session_id == id) {
    if (!ApplyRemoteSignaling(peer_id, text))
      RemoveAndEnd(peer_id, kEndSignalingFailed, true, true);
  } else {
    ++input_counts_.unexpected;
  }
}

} // namespace voip2
