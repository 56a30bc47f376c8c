// Group calls: the members of a ringing invite, member sessions, their announcements and their
// timers. Members of a group share the group's allocation and its relay identifier.
#include "libvoip/voip2/group_call.h"

#include <list>

#include "base/time_utils.h"
#include "libvoip/voip2/call_rules.h"
#include "libvoip/voip2/config.h"
#include "libvoip/voip2/peer_id.h"
#include "libvoip/voip2/protocol/signaling_data_reader.h"
#include "libvoip/voip2/session_signaling.h"

namespace voip2 {
namespace {

constexpr int kLayoutConnected = 7;
constexpr int kLayoutConnecting = 6;

const config::Config &Settings() { return config::Config::Instance(); }

bool InGroupCall(const SessionBase &session) {
  return !IsMaskPeer(session.peer_id()) &&
         (session.state() == kSessionCalling || session.state() == kSessionActive ||
          (session.state() == kSessionRinging && session.ringing.accepted));
}

// Sessions that hear the group's announcements: not allocating, not an unanswered invite.
bool HearsAnnouncements(const SessionBase &session) {
  return session.state() != kSessionAllocating &&
         !(session.state() == kSessionRinging && !session.ringing.accepted);
}

} // namespace

const im::SessionAllocPrms &GroupCall::GroupAllocation(const SessionBase &session) {
  switch (session.state()) {
  case kSessionCalling:
    return session.calling.allocation;
  case kSessionRinging:
    return session.ringing.allocation;
  default:
    return session.active.allocation;
  }
}

const SessionState_t *GroupCall::FindConferenceSession() const {
  for (const auto &entry : sessions_)
    if (InGroupCall(*entry.second))
      return static_cast<const SessionState_t *>(entry.second.get());
  return nullptr;
}

const SessionState_t *GroupCall::FindRingingByConference(const im::SessionGuid &id) const {
  for (const auto &entry : sessions_) {
    const SessionBase &session = *entry.second;
    if (session.state() == kSessionRinging && !session.ringing.accepted &&
        session.ringing.allocation.relay_id == id)
      return static_cast<const SessionState_t *>(&session);
  }
  return nullptr;
}

bool GroupCall::IsKnownConference(const im::SessionGuid &id) const {
  const SessionState_t *group = FindConferenceSession();
  return (group && GroupAllocation(*group).relay_id == id) || FindRingingByConference(id);
}

void GroupCall::AnnouncePeerRemoved(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  AnnounceToOthers(peer_id, BuildRemovePeerSignaling(host_.Find(peer_id)));
}

void GroupCall::AnnounceAcceptedPeer(const std::string &peer_id, uint32_t timeout_sec) {
  thread_checker_.Check(__func__);
  AnnounceToOthers(peer_id, BuildAcceptedPeerSignaling(host_.Find(peer_id), timeout_sec));
}

void GroupCall::AnnounceToOthers(const std::string &peer_id, const std::string &text) {
  if (text.empty())
    return;
  for (auto &entry : sessions_) {
    SessionState_t &other = static_cast<SessionState_t &>(*entry.second);
    if (entry.first != peer_id && !IsMaskPeer(entry.first) && HearsAnnouncements(other))
      host_.SendTransportMsg(other, other.CurrentSessionId(), text);
  }
}

void GroupCall::AnnounceConferencePeers(SessionState_t &ringing) {
  thread_checker_.Check(__func__);
  if (env_.layout) {
    std::list<std::string> members;
    for (const auto &member : ringing.ringing.group_peers)
      members.push_back(member.first);
    env_.layout->SetPeerParticipants(ringing.peer_id(), members);
  }
  host_.Event(ringing, ringing.ringing.session_id, kEventMembersChanged);
}

void GroupCall::ArmMemberInviteTimer(const SessionState_t &ringing, const std::string &member,
                                     const ConfPeerState &state) {
  const std::string ringing_peer = ringing.peer_id();
  const im::SessionGuid id = ringing.ringing.session_id;
  const uint32_t stamp = state.stamp;
  host_.PostTimer(state.timeout_sec, [this, ringing_peer, member, id, stamp] {
    OnMemberInviteTimer(ringing_peer, member, id, stamp);
  });
}

void GroupCall::AddInviteMembers(SessionState_t &session, const ConfPeerMap &members) {
  thread_checker_.Check(__func__);
  for (const auto &listed : members) {
    ConfPeerState state;
    state.confirmed = listed.second.confirmed;
    state.send_add_me = true;
    state.stamp = talk_base::Time();
    state.invited_by = listed.second.invited_by;
    if (state.confirmed) {
      state.supports_group = listed.second.support_conf;
      state.audio = listed.second.audio;
      state.video = listed.second.video;
      if (!state.supports_group && env_.session_event)
        env_.session_event(session.account_id(), listed.first,
                           session.ringing.session_id.ToString(), kEventNoGroupSupport);
    } else {
      state.timeout_sec = session.ringing.ring_timeout_sec;
      ArmMemberInviteTimer(session, listed.first, state);
    }
    session.ringing.group_peers[listed.first] = state;
  }
}

bool GroupCall::CreateConferencePeerSession(const std::string &peer_id, bool flag_a, bool flag_b,
                                            const std::string &invited_by, bool confirmed,
                                            uint32_t timeout_sec, uint32_t stamp,
                                            bool supports_group,
                                            const im::SessionAllocPrms &allocation, int call_id,
                                            bool video) {
  if (host_.Find(peer_id))
    return false;
  std::unique_ptr<SessionState_t> created =
      host_.MakeSession(kSessionActive, peer_id, false, static_cast<uint32_t>(call_id));
  if (!created)
    return false;
  SessionState_t &session = *created;
  session.active.allocation = allocation;
  session.active.session_id = allocation.relay_id;
  session.active.active_stamp = stamp;
  session.active.connect_timeout_sec =
      confirmed ? timeout_sec : static_cast<uint32_t>(Settings().call_first_connect_timeout_sec);
  session.active.remote_video = video;
  session.active.confirmed = confirmed;
  session.active.supports_group = confirmed && supports_group;
  session.active.joined = true;
  session.active.invited_by = invited_by;
  sessions_[peer_id] = std::move(created);
  host_.ApplyLocalMediaToSession(session);
  host_.SessionsChanged();
  const im::SessionGuid id = session.active.session_id;
  host_.Event(session, id, kEventMemberSession + video);
  if (confirmed && !session.active.supports_group)
    host_.Event(session, id, kEventNoGroupSupport);
  if (!host_.SetupSessionMedia(session, flag_a, flag_b, allocation)) {
    host_.RemoveAndEnd(peer_id, kEndMediaSetupFailed, true, true);
    return false;
  }
  if (env_.os_monitor) {
    bool out = false;
    env_.os_monitor->Start(&out, env_.os_monitor_option && env_.os_monitor_option());
    if (env_.sound)
      env_.sound->SetOsFlag(out);
  }
  const bool connected = session.IsMediaConnected();
  if (env_.layout)
    env_.layout->AddPeer(peer_id, video, connected ? kLayoutConnected : kLayoutConnecting, nullptr);
  int32_t sound = kSoundConnected;
  if ((!confirmed || session.active.supports_group) && !connected)
    sound = session.media.change_count() ? kSoundReconnecting : kSoundConnecting;
  host_.SetSound(peer_id, sound);
  if (env_.display)
    env_.display->SetActive(true);
  if (confirmed) {
    host_.ArmConnectTimer(session);
  } else {
    host_.PostTimer(timeout_sec, [this, peer_id, id, stamp] { OnJoinTimer(peer_id, id, stamp); });
  }
  return true;
}

void GroupCall::JoinConferencePeers(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  const SessionState_t *group = FindConferenceSession();
  SessionState_t *accepted = host_.FindSession(peer_id);
  if (!group || !accepted)
    return;
  const im::SessionAllocPrms allocation = GroupAllocation(*group);
  const ConfPeerStates members = accepted->ringing.group_peers;
  const bool local_audio = env_.audio_sent && env_.audio_sent();
  const bool local_video = env_.video_sent && env_.video_sent();
  std::vector<std::string> with_pending;
  for (const auto &entry : members) {
    const std::string &member = entry.first;
    const ConfPeerState &state = entry.second;
    const SessionState_t *existing = host_.Find(member);
    if (existing && existing->state() == kSessionRinging)
      host_.RemoveAndEnd(member, kEndLocalHangup, true, true);
    else if (existing)
      continue;
    uint32_t timeout = Settings().call_first_connect_timeout_sec;
    if (!state.confirmed &&
        !RemainingJoinSeconds(state.stamp, state.timeout_sec, talk_base::Time(), &timeout))
      continue;
    auto *stat = host_.Stat();
    const int call_id =
        stat ? stat->CreateConferencePeerCall(host_.account_id(), member,
                                              allocation.relay_id.data(), peer_id, timeout)
             : 0;
    if (!CreateConferencePeerSession(member, state.send_add_me,
                                     state.send_add_me || !state.asked_to_join, peer_id,
                                     state.confirmed, timeout, talk_base::Time(),
                                     state.supports_group, allocation, call_id, state.video))
      continue;
    SessionState_t *session = host_.FindSession(member);
    if (state.send_add_me)
      host_.SendTransportMsg(*session, session->active.session_id,
                             BuildAddMeSignaling(local_audio, local_video,
                                                 env_.transport->GetLocalDescription(member, true),
                                                 Settings().call_first_connect_timeout_sec));
    if (!state.pending_signaling.empty()) {
      session->pending_signaling = state.pending_signaling;
      with_pending.push_back(member);
    }
  }
  for (const std::string &member : with_pending) {
    SessionState_t *session = host_.FindSession(member);
    while (session && !session->pending_signaling.empty()) {
      env_.transport->OnRemoteSignalingData(member, session->pending_signaling.front());
      session->pending_signaling.pop_front();
    }
  }
}

void GroupCall::EndConferencePeersOf(const std::string &peer_id) {
  thread_checker_.Check(__func__);
  std::vector<std::string> brought_in;
  for (const auto &entry : sessions_) {
    const SessionBase &session = *entry.second;
    if (session.state() == kSessionActive && session.active.invited_by == peer_id &&
        (!session.active.confirmed || !session.active.supports_group))
      brought_in.push_back(entry.first);
  }
  for (const std::string &member : brought_in)
    host_.RemoveAndEnd(member, kEndLocalHangup, true, false);
}

void GroupCall::OnMemberInviteTimer(const std::string &ringing_peer, const std::string &member,
                                    const im::SessionGuid &id, uint32_t stamp) {
  thread_checker_.Check(__func__);
  SessionState_t *ringing = host_.FindSession(ringing_peer);
  if (!ringing || !ringing->RingTimerApplies(id, ringing->ringing.invite_stamp))
    return;
  auto it = ringing->ringing.group_peers.find(member);
  if (it == ringing->ringing.group_peers.end() || it->second.confirmed || it->second.stamp != stamp)
    return;
  ringing->ringing.group_peers.erase(it);
  AnnounceConferencePeers(*ringing);
}

void GroupCall::OnJoinTimer(const std::string &peer_id, const im::SessionGuid &id, uint32_t stamp) {
  thread_checker_.Check(__func__);
  const SessionState_t *session = host_.Find(peer_id);
  if (!session || session->state() != kSessionActive || session->active.confirmed ||
      session->active.session_id != id || session->active.active_stamp != stamp)
    return;
  AnnouncePeerRemoved(peer_id);
  host_.RemoveAndEnd(peer_id, kEndMemberConfirmTimeout, true, true);
}

// Group members in signalling data. A member may only speak for a group it belongs to: its own
// session carries the group's id, or it is the inviter or a listed member of a ringing invite.

bool GroupCall::ApplyGroupMembersBeforeSession(const std::string &sender, const im::SessionGuid &id,
                                               const std::string &text) {
  thread_checker_.Check(__func__);
  if (!IsKnownConference(id))
    return true;
  const SessionState_t *ringing_group = FindRingingByConference(id);
  bool audio = false, video = false;
  uint32_t timeout = 0;
  if (SignalingDataReader::GetAddMe(text, &audio, &video, &timeout)) {
    if (!AddMeAllowed(sessions_, sender, id)) {
      ++input_counts_.unexpected;
      return false;
    }
    if (ringing_group) {
      SessionState_t &ringing = *host_.FindSession(ringing_group->peer_id());
      const bool is_new = !ringing.ringing.group_peers.count(sender);
      ConfPeerState &state = ringing.ringing.group_peers[sender];
      state.confirmed = true;
      state.send_add_me = false;
      state.asked_to_join = true;
      state.supports_group = true;
      state.audio = audio;
      state.video = video;
      state.stamp = talk_base::Time();
      state.timeout_sec = timeout;
      state.invited_by.clear();
      state.pending_signaling = {text};
      if (is_new)
        AnnounceConferencePeers(ringing);
    } else {
      const SessionState_t *existing = host_.Find(sender);
      if (!existing) {
        auto *stat = host_.Stat();
        const int call_id = stat ? stat->CreateConferenceCall(sender, id.data(), std::string(),
                                                              audio, video, timeout)
                                 : 0;
        CreateConferencePeerSession(sender, false, false, std::string(), true, timeout,
                                    talk_base::Time(), true,
                                    GroupAllocation(*FindConferenceSession()), call_id, video);
      } else if (existing->state() == kSessionActive) {
        env_.transport->StartConnect(sender);
      }
      env_.transport->OnRemoteSignalingData(sender, text);
      if (SessionState_t *session = host_.FindSession(sender))
        host_.SendTransportMsg(*session, id, env_.transport->GetLocalDescription(sender, true));
    }
  }

  std::string member;
  if (!SignalingDataReader::GetInvitedPeer(text, &member, &timeout, &video) || member == sender)
    return true;
  const SessionState_t *own = host_.Find(sender);
  const bool sender_in_group =
      (own && own->CurrentSessionId() == id) ||
      (ringing_group &&
       (ringing_group->peer_id() == sender || ringing_group->ringing.group_peers.count(sender)));
  if (!sender_in_group) {
    ++input_counts_.unexpected;
    return false;
  }
  if (!ringing_group) {
    if (host_.Find(member))
      return true;
    auto *stat = host_.Stat();
    const int call_id = stat ? stat->CreateInvitedPeerCall(member, id.data(), sender, timeout) : 0;
    CreateConferencePeerSession(member, false, true, sender, false, timeout, talk_base::Time(),
                                false, GroupAllocation(*FindConferenceSession()), call_id, video);
    return true;
  }
  if (member == host_.account_id() || member == ringing_group->peer_id())
    return true;
  SessionState_t &ringing = *host_.FindSession(ringing_group->peer_id());
  auto it = ringing.ringing.group_peers.find(member);
  if (it == ringing.ringing.group_peers.end()) {
    ConfPeerState state;
    state.video = video;
    state.stamp = talk_base::Time();
    state.timeout_sec = timeout;
    state.invited_by = sender;
    it = ringing.ringing.group_peers.emplace(member, state).first;
  } else if (!it->second.confirmed) {
    it->second.send_add_me = false;
    it->second.stamp = talk_base::Time();
    it->second.timeout_sec = timeout;
  }
  if (!it->second.confirmed)
    ArmMemberInviteTimer(ringing, member, it->second);
  AnnounceConferencePeers(ringing);
  return true;
}

void GroupCall::ApplyGroupMembersOfSession(const std::string &sender, const im::SessionGuid &id,
                                           const std::string &text) {
  thread_checker_.Check(__func__);
  const SessionState_t *own = host_.Find(sender);
  if (!own || own->CurrentSessionId() != id)
    return;
  std::string member;
  if (SignalingDataReader::GetRemovePeer(text, &member) && member != sender) {
    const SessionState_t *ringing_group = FindRingingByConference(id);
    if (ringing_group) {
      SessionState_t &ringing = *host_.FindSession(ringing_group->peer_id());
      if (ringing.ringing.group_peers.erase(member))
        AnnounceConferencePeers(ringing);
    } else if (const SessionState_t *removed = host_.Find(member)) {
      if ((removed->state() == kSessionActive || removed->state() == kSessionCalling) &&
          removed->CurrentSessionId() == id)
        host_.RemoveAndEnd(member, kEndPeerDeclined, true, true);
    }
  }
  bool audio = false, video = false, supports_group = false;
  uint32_t timeout = 0;
  if (!SignalingDataReader::GetAcceptedPeer(text, &member, &audio, &video, &supports_group,
                                            &timeout) ||
      !IsKnownConference(id) || member == sender)
    return;
  const SessionState_t *ringing_group = FindRingingByConference(id);
  if (!ringing_group) {
    SessionState_t *session = host_.FindSession(member);
    if (!session || session->state() != kSessionActive || session->active.confirmed)
      return;
    session->active.confirmed = true;
    session->active.supports_group = supports_group;
    session->active.joined = true;
    session->active.connect_timeout_sec = timeout;
    session->active.remote_video = video;
    if (supports_group) {
      host_.ArmConnectTimer(*session);
    } else {
      host_.UpdateSound(member, kSoundConnected);
      if (env_.layout)
        env_.layout->SetPeerVideoSize(member, true, true);
      host_.Event(*session, session->active.session_id, kEventNoGroupSupport);
    }
    return;
  }
  if (member == host_.account_id() || member == ringing_group->peer_id())
    return;
  SessionState_t &ringing = *host_.FindSession(ringing_group->peer_id());
  auto it = ringing.ringing.group_peers.find(member);
  if (it == ringing.ringing.group_peers.end() || it->second.confirmed)
    return;
  it->second.confirmed = true;
  it->second.supports_group = supports_group;
  it->second.audio = audio;
  it->second.video = video;
  if (!supports_group && env_.session_event)
    env_.session_event(ringing.account_id(), member, id.ToString(), kEventNoGroupSupport);
}

} // namespace voip2
